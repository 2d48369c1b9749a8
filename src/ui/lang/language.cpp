// The caption tables and the start-up choice. The switch itself, which needs the windows, is in
// language_switch.cpp.

#include "ui/lang/language.h"

#include <QDebug>
#include <QHash>
#include <QSettings>
#include <QUrl>
#include <array>

#include "engine/parameters/slider_captions.h"
#include "graphitorium/version.h"

namespace gr {
namespace {

// Supplies the texts the windows show in English or French, the name filters of the file dialogs
// and the product's web address. Captions are rows fixed at compile time: the first lookup builds
// a hash over them, and pick() then takes one language's column of the row found. Style and
// strength names skip the hash and go by position, while slider labels come from the engine's
// table. Picture filters join words from the caption rows to patterns from the formats' table,
// then pass through one converter into Qt's form. No language is remembered here; functions that
// need one take it as a parameter.
struct CaptionRow {
    // In kCaptions this is the lookup key, compared byte for byte and with case, so it must match
    // the caller's string exactly and be unique. In the two lists chosen by position it only
    // labels the row.
    const char* key;
    // Also the text for any language value other than French, see pick(). Where a text holds %1,
    // %2 or %3, both languages must hold the same markers, because lookups return them unfilled
    // and the caller puts the values in.
    const char* english;
    // Rows are filled by position, so the order of these fields decides which string belongs to
    // which language. A row given only two strings would still compile, leave this pointer null
    // and show up as an empty text in French.
    const char* french;
};

// clang-format off
const CaptionRow kCaptions[] = {
    // Main window: menu captions (no accelerator marks; the shortcuts are the same in both languages).
    {"TForm1.File1", "File", "Fichier"},
    {"TForm1.Openpicture1", "Open a picture...", "Ouvrir une image..."},
    {"TForm1.Savepicture1", "Save the drawing as...", "Enregistrer le dessin..."},
    {"TForm1.EnregistrerenfonddcranWindows1", "Set the drawing as wallpaper", "Mettre le dessin en fond d'écran"},
    {"TForm1.Batchprocessing1", "Batch processing...", "Conversions multiples..."},
    {"TForm1.Imprimer1", "Print...", "Imprimer..."},
    {"TForm1.Quit1", "Quit", "Quitter"},
    {"TForm1.N1", "___________________", "___________________"},
    {"TForm1.Changelangage1", "Change language...", "Choix de la langue..."},
    {"TForm1.English1", "&English", "&English"},
    {"TForm1.Franais1", "&Français", "&Français"},
    {"TForm1.Edit1", "Edit", "Edit"},
    {"TForm1.Improvesourceimage1", "Modify source image", "Modifier l'image source"},
    {"TForm1.Redimensionnerlimagesource1", "Resize source image...", "Redimensionner l'image source..."},
    {"TForm1.Softensourceimage1", "Soften source image", "Adoucir l'image source"},
    {"TForm1.Augmenterlanettet1", "Sharpen source image", "Augmenter la netteté"},
    {"TForm1.Increasecoloursaturation1", "Increase colour saturation", "Augmenter la saturation des couleurs"},
    {"TForm1.Increasebrightness1", "Increase luminosity", "Augmenter la luminosité"},
    {"TForm1.Increasecontrast1", "Increase contrast", "Augmenter  le contraste"},
    {"TForm1.Rduirelebruit1", "Simplify source image", "Simplifier l'image source"},
    {"TForm1.Reverttooriginalsourceimage1", "Revert to original image", "Annuler tous les changements"},
    {"TForm1.Copierledessindanslepressepapier1", "Copy drawing to clipboard", "Copier le dessin dans le presse-papier"},
    {"TForm1.Colleruneimagedepuislepressepapier1", "Paste image from clipboard", "Coller une image depuis le presse-papier"},
    {"TForm1.Ajoutdetexte1", "Add text", "Ajout de texte"},
    {"TForm1.Sketchit1", "Drawing parameters...", "Paramètres de dessin..."},
    {"TForm1.About1", "Help", "Aide"},
    {"TForm1.About2", "About Graphitorium", "A propos de Graphitorium"},
    {"TForm1.Canceloperation1", "Cancel operation", "Annuler le traitement en cours"},
    {"TForm1.Label3", "100 %", "100 %"},
    {"TForm1.Image2", "Double-click for fullscreen preview", "Double-cliquez pour afficher en plein écran"},
    {"TForm1.Image9", "Modify source image", "Améliorer l'image source"},
    {"TForm1.Image18", "Add text", "Ajout de texte"},
    {"TForm1.Image20", "How about a nice cup of coffee?", "Un petit café ?"},
    {"TForm1.Caption", "Graphitorium - Version " GR_VERSION, "Graphitorium - Version " GR_VERSION},
    // Main window: messages and dialog filters.
    {"TForm1.OverwriteQuestion", "A file with this name already exists. Do you wish to overwrite it?",
                                 "Ce fichier existe déjà. Souhaitez-vous le remplacer ?"},
    // The dialogs' filters are these words and the patterns of the formats' table (picture_formats.h):
    // the open dialog offers every format it reads.
    {"TForm1.OpenPictureDialog1.Filter", "Image files", "Image files"},
    // The words of each format's own filter, the save dialog's (the rows the table's caption keys name).
    {"Format.Jpeg", "JPG Image files", "JPG Image files"},
    {"Format.Png", "PNG Image files", "PNG Image files"},
    {"Format.Tiff", "TIFF Image files", "TIFF Image files"},
    {"Format.Webp", "WebP Image files, lossless", "WebP Image files, lossless"},
    {"Format.Bmp", "BMP Image files", "BMP Image files"},
    {"Format.Heif", "HEIC Image files", "HEIC Image files"},
    {"Format.Avif", "AVIF Image files", "AVIF Image files"},
    {"Format.JpegXl", "JPEG XL Image files", "JPEG XL Image files"},
    // What the status bar adds after the photo's size when its file held more: %1 the count.
    {"TForm1.OtherPages", "page 1 of %1", "page 1 sur %1"},
    {"TForm1.OtherImages", "primary image of %1", "image principale sur %1"},
    // Main window: what running the drawing on a worker thread, memory and the many desktops the
    // wallpaper may meet can bring. %1 is filled in: what went wrong, a file's name.
    {"TForm1.DrawingFailed", "The drawing could not be made: %1", "Le dessin n'a pas pu être réalisé : %1"},
    {"TForm1.NoMemoryForDrawing", "not enough memory for this drawing", "mémoire insuffisante pour ce dessin"},
    {"TForm1.NoMemoryForPicture", "%1: not enough memory to hold this picture",
                                  "%1 : mémoire insuffisante pour contenir cette image"},
    {"TForm1.NoMemoryForClipboardPicture", "Not enough memory to hold the picture on the clipboard",
                                           "Mémoire insuffisante pour contenir l'image du presse-papier"},
    {"TForm1.NoMemoryToCopy", "Not enough memory to copy the drawing", "Mémoire insuffisante pour copier le dessin"},
    {"TForm1.WallpaperManual",
     "The drawing was saved as %1.\nThis desktop cannot be changed from here: choose this file as the wallpaper in "
     "its settings.",
     "Le dessin a été enregistré dans le fichier %1.\nCe bureau ne peut pas être modifié d'ici : choisissez ce "
     "fichier comme fond d'écran dans ses paramètres."},

    // Main window: the photo commands' messages.
    {"TForm1.CommandNoMemory", "There is not enough memory for this command; the picture was left as it was.",
                               "Il n'y a pas assez de mémoire pour cette commande ; l'image n'a pas été modifiée."},
    {"TForm1.ResizeTooSmall", "The picture cannot be resized to %1 pixels: width and height must be at least 2 pixels.",
                              "L'image ne peut pas être redimensionnée à %1 pixels : largeur et hauteur doivent valoir au moins 2 pixels."},
    {"TForm1.ResizeTooLarge", "The picture cannot be resized to %1 pixels: a picture may have at most %2 pixels a side and %3 pixels in all.",
                              "L'image ne peut pas être redimensionnée à %1 pixels : une image a au plus %2 pixels de côté et %3 pixels en tout."},
    {"TForm1.ResizeNoMemory", "There is not enough memory for a picture of %1 pixels; the picture was left as it was.",
                              "Il n'y a pas assez de mémoire pour une image de %1 pixels ; l'image n'a pas été modifiée."},
    {"TForm1.ResizeWhileBusy", "The picture cannot be resized while a drawing is being made.",
                               "L'image ne peut pas être redimensionnée pendant qu'un dessin est en cours."},

    // Batch window.
    {"TForm2.Caption", "Batch processing", "Conversions multiples"},
    {"TForm2.Label1", "Files to process", "Fichiers à convertir"},
    {"TForm2.Label2", "Output directory", "Répertoire de destination"},
    {"TForm2.CheckBox1", "Overwrite existing files", "Ecraser les fichiers existants"},
    {"TForm2.Button1", "Add files", "Ajouter des fichiers"},
    {"TForm2.Button4", "Cancel", "Annuler"},
    {"TForm2.Button5", "Process", "Valider"},
    {"TForm2.Button2", "...", "..."},
    // Batch window: messages and dialogs.
    {"TForm2.EmptyList", "Add the photos to convert with \"Add files\" first.",
                         "Ajoutez d'abord les photos à convertir avec \"Ajouter des fichiers\"."},
    {"TForm2.EmptyDirectory", "Choose the output directory first.",
                              "Choisissez d'abord le répertoire de destination."},
    // %1: the file, %2: what went wrong, %3: how many drawings were written before it.
    {"TForm2.Failed", "The batch stopped at %1:\n%2\n\nDrawings written: %3.",
                      "La conversion s'est arrêtée à %1 :\n%2\n\nDessins enregistrés : %3."},
    // The words of the add-files dialog's JPEG filter, and of the one beside it with every format the
    // program opens; the patterns come from the formats' table.
    {"TForm2.OpenDialog1.Filter", "JPEG Image File", "JPEG Image File"},
    {"TForm2.AllPictures.Filter", "Pictures", "Images"},
    {"TForm2.FolderDialog.Title", "Select a directory", "Select a directory"},

    // Drawing parameters window.
    {"TForm4.Caption", "Drawing parameters", "Paramètres de dessin"},
    {"TForm4.Label10", "Drawing style", "Style de dessin"},
    {"TForm4.Label11", "Soften edges       ", "Adoucir les traits       "},
    // The English text names no texture, the French one always the first: the switch writes these
    // whatever texture is selected, and the next click on the arrows writes the right number.
    {"TForm4.Label12", "Texture      ", "Texture 1      "},
    {"TForm4.Label13", "Add a frame         ", "Ajouter un cadre       "},
    {"TForm4.Label14", "Add text       ", "Ajouter du texte       "},
    {"TForm4.ComboBox1.Text", "Choose...", "Choisissez..."},
    {"TForm4.ComboBox2.Text", "Strength...", "Force..."},
    {"TForm4.Label3.Hint", "Go to Graphitorium homepage", "Visitez le site web "},
    {"TForm4.Loadparameters1", "Load parameters", "Ouvrir un fichier de paramètres"},
    {"TForm4.Saveparameters1", "Save parameters", "Enregistrer les paramètres"},
    {"TForm4.Button1", "Sketch", "Sketch"},
    {"TForm4.Button2", "...", "..."},
    {"TForm4.Button3", "...", "..."},
    {"TForm4.Dialogs.Filter", "Graphitorium parameter files (*.grh)|*.grh",
                              "Fichiers de paramètres Graphitorium (*.grh)|*.grh"},

    // Frames window.
    {"TForm5.Caption", "Frame parameters", "Paramètres de cadre"},
    {"TForm5.Label1", "Frame style ", "Style de cadre"},
    {"TForm5.Label3", "Fill colour", "Couleur"},
    {"TForm5.Label4", "Line colour", "Liseré"},
    {"TForm5.Label2", "Margin size", "Marge"},
    {"TForm5.ComboBox1.Item0", "Simple frame ", "Cadre simple "},
    {"TForm5.ComboBox1.Item1", "Lined frame ", "Cadre avec liseré "},
    {"TForm5.ComboBox1.Item2", "Realistic frame ", "Cadre réaliste "},
    {"TForm5.Button1", "OK", "OK"},

    // Text window.
    {"TForm9.Caption", "Add text   ", "Ajouter du texte   "},
    {"TForm9.Label1", "Enter text     ", "Texte :     "},
    {"TForm9.BitBtn1", " Font ", " Police "},
    {"TForm9.BitBtn2", " Colour ", " Couleur "},
    {"TForm9.ComboBox1.Item0", "User defined position", "position personnalisée"},
    {"TForm9.ComboBox1.Item1", "Top left", "en haut, à gauche"},
    {"TForm9.ComboBox1.Item2", "Top middle", "en haut, au mileu"},
    {"TForm9.ComboBox1.Item3", "Top right", "en haut, à droite"},
    {"TForm9.ComboBox1.Item4", "Middle left", "au milieu, à gauche"},
    {"TForm9.ComboBox1.Item5", "Center", "au centre"},
    {"TForm9.ComboBox1.Item6", "Middle right", "au milieu, à droite"},
    {"TForm9.ComboBox1.Item7", "Bottom left", "en bas, à gauche"},
    {"TForm9.ComboBox1.Item8", "Bottom middle", "en bas, au milieu"},
    {"TForm9.ComboBox1.Item9", "Bottom right", "en bas, à droite"},
    {"TForm9.Label2", "x =", "x ="},
    {"TForm9.Label3", "y =", "y ="},
    {"TForm9.Button1", "OK", "OK"},
    {"TForm9.Button2", "Cancel", "Cancel"},

    // Print preview window.
    {"TForm6.Caption", "Print preview ", "Aperçu avant impression"},
    {"TForm6.Label6", "Printer                     ", "Imprimante                     "},
    {"TForm6.Label1", "Image scale     ", "Echelle de l'image"},
    {"TForm6.Button2", "OK", "OK"},
    {"TForm6.Button3", "Cancel", "Annuler"},
    {"TForm6.RadioButton4", "Vertical  ", "Verticale  "},
    {"TForm6.RadioButton5", "Horizontal  ", "Horizontale  "},
    {"TForm6.GroupBox1", "Position and size of image ", "Placement et taille de l'image "},
    {"TForm6.RadioButton1", "Full page  ", "Pleine page  "},
    {"TForm6.RadioButton2", "Center image  ", "Centrer l'image  "},
    {"TForm6.RadioButton3", "User-defined position ", "Position personnalisée "},
    // Print preview window: the PDF output, which stands in the printer list on every machine, and
    // messages.
    {"TForm6.SaveAsPdf", "Save as PDF", "Enregistrer en PDF"},
    {"TForm6.PdfDialog.Filter", "PDF files (*.pdf)|*.pdf", "Fichiers PDF (*.pdf)|*.pdf"},
    {"TForm6.ScaleNotANumber", "'%1' is not a valid whole number", "'%1' n'est pas un nombre entier valide"},
    {"TForm6.PrintFailed", "Printing failed: %1", "L'impression a échoué : %1"},

    // About window. Each notice sits in its own box, shown in its language; the headings likewise.
    {"TForm3.Caption", "About Graphitorium", "A propos de Graphitorium"},
    // The line the banner scrolls past, between its two logos.
    {"TForm3.Banner",
     "Photo in, drawing out  \u2022  Copyright \u00a9 2026 the Graphitorium authors  \u2022  "
     "Free software: GNU GPL version 3 or later",
     "Une photo entre, un dessin sort  \u2022  Copyright \u00a9 2026 les auteurs de Graphitorium  \u2022  "
     "Logiciel libre : GNU GPL version 3 ou ultérieure"},
    {"TForm3.Label1.Hint", "Go to Graphitorium homepage", "Visitez le site web "},
    {"TForm3.Label2", "COPYRIGHT NOTICE AND DISCLAIMER", "COPYRIGHT NOTICE AND DISCLAIMER"},
    {"TForm3.Label3", "NOTE LEGALE ET COPYRIGHT", "NOTE LEGALE ET COPYRIGHT"},
    {"TForm3.Notice",
     "Copyright (C) 2026 the Graphitorium authors.\n\n"
     "Graphitorium is free software: you may use it for private and for business purposes alike, "
     "give it away, study it and change it under the terms of the GNU General Public License as "
     "published by the Free Software Foundation, either version 3 of the License, or (at your "
     "option) any later version.\n\n"
     "This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
     "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. "
     "The licence comes with the program; see also https://www.gnu.org/licenses/.\n\n"
     "The drawings you make with Graphitorium are yours. The sample photo and the pictures the "
     "program carries are free as well; their licences are listed with the program's files.",
     "Copyright (C) 2026 les auteurs de Graphitorium.\n\n"
     "Graphitorium est un logiciel libre : vous pouvez l'utiliser à titre privé ou professionnel, "
     "le redistribuer, l'étudier et le modifier selon les termes de la Licence publique générale "
     "GNU, version 3 ou (à votre choix) toute version ultérieure.\n\n"
     "Ce programme est distribué SANS AUCUNE GARANTIE, pas même celle d'être vendable ou adapté à "
     "un usage particulier. La licence est fournie avec le programme.\n\n"
     "Les dessins réalisés avec Graphitorium vous appartiennent."},

    // Donation window. The English list holds dollars and the French one euros: each list keeps its
    // own language, the window shows the one of its caption.
    {"TForm8.Caption", "How about a nice cup of coffee...", "Une petite tasse de café ?"},
    {"TForm8.Label1", "Choose the amount you wish to donate:", "Choisissez le montant de votre don :"},
    {"TForm8.Button1", "Cancel", "Annuler"},
    {"TForm8.Invitation",
     "Dear user,\n\n"
     "Graphitorium is, and will stay, entirely free, for private and for business use alike.\n\n"
     "If you like it and wish to support its development, you can offer its author a cup of coffee "
     "with the button below. The payment goes through PayPal's secure page and needs no PayPal "
     "account: a bank card is enough.\n\n"
     "Thank you very much for your support!\n\n"
     "The author of Graphitorium",
     "Cher utilisateur,\n\n"
     "Graphitorium est et restera entièrement gratuit, pour un usage privé comme professionnel.\n\n"
     "S'il vous plaît et que vous souhaitez soutenir son développement, vous pouvez offrir un café "
     "à son auteur avec le bouton ci-dessous. Le paiement passe par la page sécurisée de PayPal et "
     "ne demande pas de compte PayPal : une carte bancaire suffit.\n\n"
     "Merci beaucoup pour votre soutien !\n\n"
     "L'auteur de Graphitorium"},
    {"TForm8.Amount0", "$1.50 - a nice coffee", "1 € - un petit café"},
    {"TForm8.Amount1", "$2.00 - a nice coffee with a cookie", "1,50 € - un petit café avec un chocolat"},
    {"TForm8.Amount2", "$3.00 - a nice coffee with plenty of cookies", "2 € - un café avec plein de chocolats"},
    {"TForm8.Amount3", "$5.00 - a large coffee", "3 € - un grand café"},
    {"TForm8.Amount4", "$7.00 - a large organic coffee with homemade cookies",
                       "5 € - un café avec des biscuits faits maison"},
    {"TForm8.Amount5", "$10 - the whole pot", "10 € - la cafetière entière"},
    {"TForm8.Amount6", "$15 - caffeine overload!", "15 € - attention à l'overdose de caféine !"},
    // %1 is the settings file's name.
    {"TForm8.RecipientNotSet",
     "No donation account is set, so there is nowhere to send a donation yet.\n"
     "Its address goes into the setting DonationRecipient of %1.",
     "Aucun compte de dons n'est indiqué : un don ne peut encore être envoyé nulle part.\n"
     "Son adresse se règle par le paramètre DonationRecipient de %1."},
    {"TForm8.ServiceHostInvalid",
     "The payment service's host name \"%1\" (setting DonationServiceHost) is not a valid host name.",
     "Le nom d'hôte du service de paiement « %1 » (paramètre DonationServiceHost) n'est pas valide."},

    // Resize window. The per-cent labels and "OK" are the same in both languages.
    {"TForm10.Caption", "Resize source image", "Redimensionner l'image source"},
    {"TForm10.Label1", "Width  ", "Largeur  "},
    {"TForm10.Label2", "Height  ", "Hauteur  "},
    {"TForm10.CheckBox1", "Keep image ratio   ", "Conserver les proportions   "},
    {"TForm10.Button2", "cancel", "annuler"},
    {"TForm10.NotAnInteger", "'%1' is not a valid integer value", "'%1' is not a valid integer value"},

    // A web page the desktop could not open: no browser installed, or none it can start. %1 is the
    // address, for the user to open some other way.
    {"Message.NoBrowser", "No web browser could be started to open %1",
                          "Aucun navigateur web n'a pu être lancé pour ouvrir %1"},

    // Texts that are the same in every language.
    {"Message.FileNotFound", "File not found", "File not found"},
};

// The row's position is the drawing style number, 0 to 5, and styleName() indexes straight into
// it. Inserting or reordering rows renames styles: a row put in front would make style 0 show the
// new text and style 5 show "Painting 3".
const CaptionRow kStyleNames[] = {
    {"dsPencilSketch", "Pencil sketch ", "Dessin au crayon"},
    {"dsPenAndInk", "Pen & Ink sketch", "Dessin à l'encre"},
    {"dsPainting1", "Painting 1 (recursive filter)", "Peinture 1 (filtre récursif)"},
    {"dsPainting2", "Painting 2 (bilateral filter)", "Peinture 2 (filtre bilatéral)"},
    {"dsPainting3", "Painting 3 (median + bilateral filter)", "Peinture 3 (filtre median + bilatéral)"},
    {"dsFrameAndTextureOnly", "Frame and texture only", "Cadre et texture seulement"},
};

// Indexed by strength in the same way, 0 to 2: strength 1 in French gives "Texture normale ", with
// its trailing blank kept. The order of the rows is therefore part of the meaning.
const CaptionRow kTextureStrengths[] = {
    {"tsLight", "Light texture ", "Texture légère "},
    {"tsNormal", "Normal texture ", "Texture normale "},
    {"tsStrong", "Strong texture ", "Texture accentuée "},
};

// clang-format on

QString pick(Language language, const CaptionRow& row) {
    // The strings are read as UTF-8 because the French ones hold accents: é takes two bytes there,
    // and a Latin-1 conversion would turn it into two wrong characters. Anything that is not
    // French falls to the English column, so a third language needs a field in the row and a
    // branch here.
    return QString::fromUtf8(language == Language::French ? row.french : row.english);
}

// Maps each key to its row, so that a lookup does not walk the whole table. The hash holds
// pointers, not copies of the rows; they stay valid because kCaptions is a constant array that
// lives as long as the program.
const QHash<QByteArray, const CaptionRow*>& captionIndex() {
    // A static local is built once, on the first call, and C++ guarantees that even if several
    // threads arrive together. Later calls only read it. Being const, it can be searched without
    // Qt detaching the shared data.
    static const QHash<QByteArray, const CaptionRow*> index = [] {
        QHash<QByteArray, const CaptionRow*> h;
        // The loop variable must stay a reference: its address is stored, and a copy would leave
        // the hash pointing at a dead local. If a key stood twice in the table, insert() would
        // replace the earlier entry and the last row would win, without any message.
        for (const CaptionRow& row : kCaptions)
            h.insert(QByteArray(row.key), &row);
        return h;
    }();
    return index;
}

// The product's page until a settings file names another one.
constexpr const char* kDefaultProductWebAddress = "https://graphitorium.example.org/";

}  // namespace

// Two tests in turn, language first and territory second. Canadian French passes the first and
// matches a case, so it gets French; French of Senegal passes the first and falls to the default;
// Dutch of Belgium already leaves at the first. The result is only a choice: nothing is switched
// here.
Language languageForLocale(const QLocale& locale) {
    // The French of these five countries, and only those: other French-speaking places and the
    // other languages of these countries get English.
    if (locale.language() != QLocale::French) return Language::English;
    // Reached only for French, so a territory listed here never brings in its other languages. To
    // offer French in one more country, add its case above the shared return.
    switch (locale.territory()) {
        case QLocale::France:
        case QLocale::Belgium:
        case QLocale::Canada:
        case QLocale::Switzerland:
        case QLocale::Luxembourg:
            return Language::French;
        default:
            return Language::English;
    }
}

// Finds the row through captionIndex() and lets pick() choose the column. The text comes back
// exactly as stored, with padding blanks, ampersands and %1 markers, so "TForm1.OtherPages" in
// French gives "page 1 sur %1" and the caller still has to fill in the count.
QString caption(Language language, const char* key) {
    // The key is wrapped in a QByteArray so that the search compares its characters; the caller's
    // pointer need not be the one in the table.
    const auto it = captionIndex().constFind(QByteArray(key));
    // This test has to come before the iterator is used, since the end iterator points at no row.
    // Both iterators come from the same static hash, which is what makes them comparable.
    if (it == captionIndex().constEnd()) {
        qWarning() << "no caption for" << key;
        return QString::fromLatin1(key);
    }
    // Two steps: the iterator yields the stored pointer, and the pointer yields the row.
    return pick(language, **it);
}

// Asks the same index as caption() but prints no warning on a miss, so it suits probing for a key
// that may not exist.
bool hasCaption(const char* key) {
    return captionIndex().contains(QByteArray(key));
}

// Returns a null string for a style outside the list instead of reading past the array. Style 5 in
// English gives "Frame and texture only"; -1 and 6 give an empty text.
QString styleName(Language language, int style) {
    // The upper limit follows the array's size, so a row added at the end is accepted with no
    // change here. The cast keeps the comparison between signed numbers, as std::size returns an
    // unsigned one.
    if (style < 0 || style >= static_cast<int>(std::size(kStyleNames))) return {};
    return pick(language, kStyleNames[style]);
}

// Works like styleName() on the three strength rows: 0 to 2 give a name, anything else an empty
// text, with no warning.
QString textureStrengthName(Language language, int strength) {
    if (strength < 0 || strength >= static_cast<int>(std::size(kTextureStrengths))) return {};
    return pick(language, kTextureStrengths[strength]);
}

// Collects four labels from the engine's table for one style. Unlike styleName(), it does not
// check the style's range itself but hands the number on to sliderCaption() as it is.
SliderCaptions sliderCaptions(Language language, int style) {
    // The engine has its own language type, so the value is translated by comparison and not by a
    // cast; the two enums need not list their values in the same order. As in pick(), whatever is
    // not French becomes English.
    const CaptionLanguage table =
        language == Language::French ? CaptionLanguage::French : CaptionLanguage::English;
    // The struct is filled by position: label1, label2, label4 and label8 receive TrackBar1,
    // TrackBar2, TrackBar5 and TrackBar3. The slider numbers do not rise in order, and all fields
    // are strings, so sorting these lines would compile and silently swap the last two labels.
    return {QString::fromUtf8(sliderCaption(table, style, SliderRow::TrackBar1)),
            QString::fromUtf8(sliderCaption(table, style, SliderRow::TrackBar2)),
            QString::fromUtf8(sliderCaption(table, style, SliderRow::TrackBar5)),
            QString::fromUtf8(sliderCaption(table, style, SliderRow::TrackBar3))};
}

// Cuts the text at the first bar, turns the semicolons on the right into blanks and puts the
// result in parentheses after the description. "Pictures|*.a;*.b" becomes "Pictures (*.a *.b)".
QString dialogNameFilter(const QString& descriptionAndPatterns) {
    // Only the first bar counts. In a text with several pairs the rest, bars included, would end
    // up among the patterns, which is why dialogNameFilters() splits such a text before calling
    // this.
    const qsizetype bar = descriptionAndPatterns.indexOf(QLatin1Char('|'));
    // Without a bar there are no patterns to move, so the text comes back untouched, not even
    // trimmed. dialogNameFilters() relies on this for a last part that has no partner.
    if (bar < 0) return descriptionAndPatterns;
    // Trimming removes the padding blanks that caption texts may carry, so exactly one blank
    // stands before the parenthesis added below. It also lets the test for a closing parenthesis
    // see the last real character.
    QString description = descriptionAndPatterns.left(bar).trimmed();
    // Empty pieces are dropped, so "*.a;;*.b;" still gives "*.a *.b". Blanks inside the text
    // around a semicolon are kept as they are.
    const QString patterns = descriptionAndPatterns.mid(bar + 1)
                                 .split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                 .join(QLatin1Char(' '));
    // Avoids showing the patterns twice. "PDF files (*.pdf)|*.pdf" has its description cut back to
    // "PDF files" and then gets "(*.pdf)" from the right-hand side. The test looks only at the
    // closing parenthesis, so any remark in parentheses at the end is cut too: "Pictures
    // (old)|*.bmp" becomes "Pictures (*.bmp)".
    if (description.endsWith(QLatin1Char(')'))) {
        // Searching from the end takes the last group only, so "Scans (A4) (*.tif)" keeps "Scans
        // (A4)".
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // A closing parenthesis with no opening one gives -1 here, and the description is then
        // kept whole.
        if (open >= 0) description = description.left(open).trimmed();
    }
    // The parentheses are added even when no pattern is left, so "Files|" gives "Files ()".
    return description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// Splits at every bar and rejoins the parts two by two, so that dialogNameFilter() sees one pair
// at a time. The order of the pairs is kept in the list.
QStringList dialogNameFilters(const QString& descriptionsAndPatterns) {
    // Empty parts are kept on purpose of the pairing: dropping one would shift every later
    // description onto the wrong patterns. An empty text therefore splits into one empty part, and
    // the list returned holds one empty filter.
    const QStringList parts = descriptionsAndPatterns.split(QLatin1Char('|'));
    QStringList filters;
    // Steps over whole pairs only. With four parts, i takes 0 and 2; with three it takes 0 and
    // stops, since 2 + 1 is not below 3.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << dialogNameFilter(parts[i] + QLatin1Char('|') + parts[i + 1]);
    // An odd count means that the last part has no patterns. It is added as it stands: "A|*.a|B"
    // gives "A (*.a)" and "B".
    if (parts.size() % 2 == 1) filters << dialogNameFilter(parts.last());
    return filters;
}

// Takes the words from the caption row and the patterns from the formats, so a format added to the
// span changes the filter without touching a translation. A wordsKey with no row does not fail:
// caption() returns the key, which then stands as the filter's words.
QString pictureDialogFilter(Language language, const char* wordsKey, std::span<const PictureFormat> formats) {
    // The words go to standard strings and back because the engine's function does not use Qt
    // types. Both conversions use UTF-8, so accented letters survive the trip.
    return dialogNameFilter(
        QString::fromStdString(dialogFilterText(caption(language, wordsKey).toStdString(), formats)));
}

// Calls pictureDialogFilter() once per writable format, so each format becomes an entry of its own
// and not one joint filter. The entries follow the order of writablePictureFormats().
QStringList saveDialogFilters(Language language) {
    QStringList filters;
    for (const PictureFormat format : writablePictureFormats()) {
        // pictureDialogFilter() takes a span, so a single format is wrapped in an array of one.
        // The span only points at this array, which lives until the end of the loop's pass, long
        // enough for the call.
        const PictureFormat one[] = {format};
        // The format's entry is used without a null check, so each writable format must have one
        // in the formats' table. Its captionKey also needs a row in kCaptions, or the save dialog
        // shows the raw key as the words.
        filters << pictureDialogFilter(language, pictureFormatInfo(format)->captionKey, one);
    }
    return filters;
}

// Opens the settings anew on each call and keeps no copy of the address, so callers need no set-up
// step beforehand.
QString productWebAddress() {
    // Read, never written: the program stores no settings of its own.
    const QSettings settings(QStringLiteral("Graphitorium"), QStringLiteral("Graphitorium"));
    // The default applies only when the key is absent. A key that is present with an empty value
    // gives an empty string, and the text is not checked for being a usable address.
    return settings.value(QStringLiteral("ProductWebAddress"), QString::fromLatin1(kDefaultProductWebAddress))
        .toString();
}

// Shortens the address to its host for display; the link itself needs the full text of
// productWebAddress().
QString productWebSiteName() {
    const QUrl url(productWebAddress());
    // A setting written without a scheme is parsed by QUrl as a relative path and has no host. The
    // whole setting is then shown, so the label is blank only if the setting itself is empty.
    return url.host().isEmpty() ? productWebAddress() : url.host();
}

}  // namespace gr
