// The engine's failures in the interface languages: the kind's words (engine/core/failure.h) with %1,
// %2 ... standing for the failure's values. English says them as the command line does; French has a
// row per kind here.

#include <new>

#include "ui/lang/language.h"

namespace gr {

namespace {

// The English is the command line's (failureText); the windows' French is here.
struct FailureRow {
    // The key rowOf searches by. Rows may stand in any order, but a kind should have one row,
    // since the first match is the one used.
    FailureKind kind;
    // UTF-8 text, read back with fromUtf8, so the compiler must keep these literals in UTF-8 or
    // the accents break. The digit of a marker is the position, counted from 1, in the failure's
    // values: in "la ligne %1 sur %2" the first value is the row and the second the total. A
    // reworded row may move its markers about, but each must keep its number. fillIn knows %1 to
    // %9 only.
    const char* french;
};

// clang-format off
const FailureRow kFailureRows[] = {
    {FailureKind::Unknown, "%1"},
    {FailureKind::NoMemory, "mémoire insuffisante"},
    {FailureKind::CannotOpen, "le fichier ne peut pas être ouvert (%1)"},
    {FailureKind::CannotRead, "le fichier ne peut pas être lu (%1)"},
    {FailureKind::IsFolder, "est un dossier, pas un fichier"},
    {FailureKind::NoMemoryToRead, "mémoire insuffisante pour lire le fichier"},
    {FailureKind::LargerThanItsKind, "le fichier dépasse %1, plus que n'en contient jamais un fichier de ce genre"},
    {FailureKind::LargerThanAPicture, "le fichier dépasse %1, plus que n'en occupe une image d'au plus %2 pixels"},
    {FailureKind::NotAPicture, "ce n'est pas une image %1"},
    {FailureKind::CameraRaw, "photo RAW d'appareil : exportez-la d'abord en JPEG ou en TIFF"},
    {FailureKind::CannotWrite, "le fichier ne peut pas être écrit (%1)"},
    {FailureKind::WriteIntoFolder, "le fichier ne peut pas être écrit : c'est un dossier"},
    {FailureKind::FileExists, "existe ; il n'a pas été remplacé"},
    {FailureKind::NoPixelsToWrite, "il n'y a pas d'image à écrire (elle n'a aucun pixel)"},
    {FailureKind::FormatNotSaved, "les dessins ne peuvent pas être enregistrés dans ce format"},
    {FailureKind::FileEmpty, "le fichier est vide"},
    {FailureKind::Truncated, "le fichier %1 est tronqué"},
    {FailureKind::NoMemoryToDecode, "mémoire insuffisante pour décoder l'image %1"},
    {FailureKind::NoMemoryToEncode, "mémoire insuffisante pour encoder l'image %1"},
    {FailureKind::CannotDecode, "l'image %1 ne peut pas être décodée : %2"},
    {FailureKind::CannotEncode, "l'image %1 ne peut pas être encodée : %2"},
    {FailureKind::DamagedData, "l'image %1 ne peut pas être décodée : ses données sont endommagées"},
    {FailureKind::EncoderFailed, "l'image %1 ne peut pas être encodée"},
    {FailureKind::EmptyPictureNotSaved, "une image vide ne peut pas être enregistrée en %1"},
    {FailureKind::AnimationNotOpened, "les images %1 animées ne peuvent pas être ouvertes"},
    {FailureKind::PixelLayoutUnreadable, "l'image %1 a une disposition de pixels illisible"},
    {FailureKind::NoMemoryToTurnUpright, "mémoire insuffisante pour redresser l'image"},
    {FailureKind::NoMemoryForPicture, "mémoire insuffisante pour une image de %1 x %2 pixels"},
    {FailureKind::NoMemoryToWriteDrawing, "mémoire insuffisante pour enregistrer ce dessin"},
    {FailureKind::NoPixels, "l'image n'a aucun pixel (%1 x %2)"},
    {FailureKind::SideTooLarge, "la taille d'image %1 x %2 dépasse les %3 pixels de côté qui peuvent être ouverts"},
    {FailureKind::OverPixelLimit, "la taille d'image %1 x %2 (%3 pixels) dépasse la limite de %4 pixels"},
    {FailureKind::TooLargeForFormat, "une image de %1 x %2 pixels ne peut pas être enregistrée en %3, qui contient au plus %4 pixels de côté (enregistrez-la en .png)"},
    {FailureKind::TooLargeForBmpFile, "une image de %1 x %2 pixels est trop grande pour un fichier BMP"},
    {FailureKind::NoWriterForExtension, "l'extension « %1 » ne dit pas quel type d'image écrire (utilisez %2)"},
    {FailureKind::FormatReadOnly, "les images %1 sont lues mais ne peuvent pas être écrites (utilisez %2)"},
    {FailureKind::JpegFarTooSmall, "le fichier JPEG de %1 octets est bien trop petit pour une image de %2 x %3 pixels (il est tronqué ou son en-tête est faux)"},
    {FailureKind::JpegColourLayout, "l'image JPEG a une disposition de couleurs non prise en charge (%1 composantes)"},
    {FailureKind::JpegArithmeticDataEnd, "les données JPEG à codage arithmétique s'arrêtent trop tôt : le fichier est tronqué ou endommagé"},
    {FailureKind::JpegTooManyScans, "le fichier JPEG progressif a plus de %1 passes (il est endommagé ou fait pour bloquer)"},
    {FailureKind::JpegMissingFirstScan, "il manque au fichier JPEG progressif la première passe d'une composante de couleur (il est endommagé)"},
    {FailureKind::JpegNotJpeg, "ce n'est pas un fichier JPEG : il commence par 0x%1 0x%2"},
    {FailureKind::PngNotPng, "ce n'est pas une image PNG"},
    {FailureKind::PngPaletteIndex, "l'image PNG est endommagée : elle emploie la couleur %1 d'une palette de %2 couleurs"},
    {FailureKind::PngFarTooFew, "les données PNG de %1 octets sont bien trop peu nombreuses pour une image de %2 x %3 pixels (le fichier est tronqué ou son en-tête est faux)"},
    {FailureKind::PngPixelLayout, "l'image PNG a une disposition de pixels non prise en charge"},
    {FailureKind::TiffHeaderDamaged, "l'image TIFF ne peut pas être lue : son en-tête ou son premier répertoire est endommagé"},
    {FailureKind::TiffPaletteWithoutColours, "l'image TIFF est endommagée : c'est une image à palette dont la table de couleurs manque ou est coupée"},
    {FailureKind::TiffCompression, "l'image TIFF ne peut pas être lue : sa compression (numéro %1) n'est pas prise en charge"},
    {FailureKind::TiffFloatSamples, "l'image TIFF ne peut pas être lue : ses échantillons sont des nombres à virgule flottante"},
    {FailureKind::TiffSampleBits, "l'image TIFF ne peut pas être lue : ses échantillons de %1 bits sont illisibles"},
    {FailureKind::TiffColourModel, "l'image TIFF ne peut pas être lue : son modèle de couleur %1 à %2 échantillons de %3 bits par pixel est illisible"},
    {FailureKind::TiffNoColourModel, "l'image TIFF ne peut pas être lue : sans modèle de couleur, ses %1 échantillons de %2 bits par pixel sont illisibles"},
    {FailureKind::TiffRowsNoSize, "l'image TIFF est endommagée : ses lignes n'ont pas de taille"},
    {FailureKind::TiffTilesNoSize, "l'image TIFF est endommagée : ses tuiles n'ont pas de taille"},
    {FailureKind::TiffTilesTooLarge, "l'image TIFF est endommagée : ses tuiles de %1 x %2 pixels sont bien plus grandes que l'image"},
    {FailureKind::TiffRowDamaged, "les données de l'image TIFF sont endommagées ou tronquées (la ligne %1 sur %2 ne peut pas être décodée)"},
    {FailureKind::TiffStripDamaged, "les données de l'image TIFF sont endommagées ou tronquées (la bande %1 sur %2 ne peut pas être décodée)"},
    {FailureKind::TiffTileDamaged, "les données de l'image TIFF sont endommagées ou tronquées (la tuile %1 sur %2 ne peut pas être décodée)"},
    {FailureKind::WebpNoHeader, "ce n'est pas une image WebP (pas d'en-tête RIFF WEBP)"},
    {FailureKind::WebpInvalidParameter, "l'image WebP ne peut pas être décodée : paramètre invalide"},
    {FailureKind::WebpDamaged, "l'image WebP ne peut pas être décodée : ses données sont endommagées"},
    {FailureKind::WebpUnsupportedFeature, "l'image WebP ne peut pas être décodée : elle emploie une fonction que ce lecteur ne prend pas en charge"},
    {FailureKind::WebpUnknownError, "l'image WebP ne peut pas être décodée : erreur inconnue"},
    {FailureKind::JxlDamaged, "l'image JPEG XL ne peut pas être décodée (ses données sont endommagées)"},
    {FailureKind::JxlDecoderNotStarted, "le décodeur JPEG XL ne peut pas démarrer"},
    {FailureKind::BmpNoSignature, "ce n'est pas un fichier BMP (il ne commence pas par « BM »)"},
    {FailureKind::BmpTruncatedHeader, "le fichier BMP est tronqué dans son en-tête"},
    {FailureKind::BmpTruncatedMasks, "le fichier BMP est tronqué dans ses masques de couleur"},
    {FailureKind::BmpTruncatedPalette, "le fichier BMP est tronqué dans sa palette"},
    {FailureKind::BmpHeaderSize, "taille d'en-tête BMP non prise en charge : %1"},
    {FailureKind::BmpBitCount, "nombre de bits BMP non pris en charge : %1"},
    {FailureKind::BmpCompressionBits, "l'en-tête BMP annonce des données %1 à %2 bits par pixel"},
    {FailureKind::BmpOs2Compression, "compression BMP OS/2 non prise en charge : %1"},
    {FailureKind::BmpEmbeddedPicture, "les fichiers BMP contenant des données %1 ne sont pas pris en charge"},
    {FailureKind::BmpUnknownCompression, "compression BMP inconnue : %1"},
    {FailureKind::BmpMasksInvalid, "les masques de couleur BMP ne conviennent pas à %1 bits par pixel"},
    {FailureKind::BmpPaletteCount, "l'en-tête BMP annonce %1 couleurs de palette pour %2 bits par pixel"},
    {FailureKind::BmpPaletteOverlaps, "la palette BMP de %1 couleurs déborde sur les données des pixels"},
    {FailureKind::BmpDataInHeader, "la position %1 des pixels du BMP tombe dans son en-tête"},
    {FailureKind::BmpDataPastEnd, "le fichier BMP est tronqué : ses pixels commenceraient à l'octet %1 sur %2"},
    {FailureKind::BmpPixelsMissing, "le fichier BMP est tronqué : ses pixels demandent %1 octets, il y en a %2"},
    {FailureKind::BmpRunsTooFew, "les données BMP %1 de %2 octets sont bien trop peu nombreuses pour une image de %3 x %4 pixels"},
    {FailureKind::BmpRunsEndEarly, "les données BMP %1 s'arrêtent avant leur marque de fin d'image"},
    {FailureKind::BmpFileTooLarge, "l'image est trop grande pour un fichier BMP (%1 x %2)"},
    {FailureKind::FrameNoBrightOpening, "le cadre %1 (%2 x %3) n'a pas d'ouverture claire au quart et aux trois quarts de sa ligne et de sa colonne médianes"},
    {FailureKind::FrameNoOpening, "le cadre %1 n'a pas d'ouverture"},
    {FailureKind::FrameTooSmall, "l'image (%1 x %2) est trop petite pour le cadre %3"},
    {FailureKind::FrameTooLarge, "le cadre %1 rendrait l'image encadrée trop grande"},
    {FailureKind::FrameEmpty, "le cadre %1 est vide"},
    {FailureKind::BuiltinPictureMissing, "l'image intégrée « %1 » manque à ce programme"},
    {FailureKind::BuiltinPictureEmpty, "l'image intégrée « %1 » est vide"},
    {FailureKind::ParameterFileTooManyBlocks, "Le fichier de paramètres contient plus de %1 blocs ; la lecture s'est arrêtée au septième (ligne %2 de %3)"},
    {FailureKind::ParameterFileEndsInBlock, "\"\" n'est pas un nombre entier valide : le fichier s'arrête dans le bloc du style %1 (ligne %2 de %3)"},
    {FailureKind::ParameterFileNotInteger, "%1 n'est pas un nombre entier valide (ligne %2 de %3)"},
    {FailureKind::ResizeTooSmall, "l'image ne peut pas être redimensionnée à %1 x %2 pixels : largeur et hauteur doivent valoir au moins 2 pixels"},
    {FailureKind::ResizeTooLarge, "l'image ne peut pas être redimensionnée à %1 x %2 pixels : une image a au plus %3 pixels de côté et %4 pixels en tout"},
    {FailureKind::ResizeNoMemory, "mémoire insuffisante pour une image de %1 x %2 pixels ; l'image est restée telle quelle"},
};
// clang-format on

const FailureRow* rowOf(FailureKind kind) {
    // A plain scan from the top, so the table needs no sorting and the enum's numeric values do
    // not matter. The returned pointer leads into the constant table and stays valid for the whole
    // run.
    for (const FailureRow& row : kFailureRows) {
        if (row.kind == kind) return &row;
    }
    // A kind without a row is an expected answer, not an error: failureText then falls back to
    // English and hasFailureRow reports false. Callers must test for null before reading the row.
    return nullptr;
}

// The text with %1 ... %9 replaced by the values, each once and as it stands (QString::arg would look
// for markers again inside the values already put in).
QString fillIn(const QString& text, const std::vector<std::string>& values) {
    // The result is built apart from the template, and the loop reads only the template, so a
    // value that itself contains "%2" is copied through without being expanded.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The length test comes before the look at the next character, so a percent sign at the
        // very end is never read past; it is copied as ordinary text. A percent sign followed by
        // something other than 1 to 9, "%0" included, is ordinary text too. Only one digit is
        // read: "%12" is marker 1 followed by a plain 2.
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] >= QLatin1Char('1') &&
            text[i + 1] <= QLatin1Char('9')) {
            // Markers count from 1 and the vector from 0, so "%3" gives index 2. The range test
            // above keeps the result between 0 and 8, which makes the cast to an unsigned type
            // harmless.
            const auto n = static_cast<std::size_t>(text[i + 1].unicode() - '1');
            // A marker with no value behind it stays visible in the text: "(%1 x %2)" with the
            // single value 640 becomes "(640 x %2)". Nothing is read beyond the end of the vector.
            if (n < values.size()) {
                // The value's bytes are decoded as UTF-8, like the texts of the table.
                out += QString::fromStdString(values[n]);
                // Steps onto the digit, and the loop's own step then passes it. Without this the
                // digit would be copied after the value: "la ligne %1" with 12 would read "la
                // ligne 121".
                ++i;
                continue;
            }
        }
        // Reached by ordinary characters and by a marker without a value. In the second case only
        // the percent sign is copied here; its digit follows on the next turn.
        out += text[i];
    }
    return out;
}

}  // namespace

// Gives the words with their markers still in place; failureMessage fills them in. The
// one-argument failureText called here is the engine's, and it serves English as well as a French
// request for a kind that has no row, so a new kind shows in English until a row is added.
QString failureText(Language language, FailureKind kind) {
    const FailureRow* row = rowOf(kind);
    if (language == Language::French && row != nullptr) return QString::fromUtf8(row->french);
    return QString::fromUtf8(gr::failureText(kind));
}

// Tells whether a kind has its own French words. The fallback in failureText is silent, so the
// text alone does not show that a row is absent.
bool hasFailureRow(FailureKind kind) {
    return rowOf(kind) != nullptr;
}

// Puts the message together as subject, separator and filled-in words. For the subject "a.png" and
// the kind FileEmpty, French gives "a.png : le fichier est vide". Some rows, such as "est un
// dossier, pas un fichier", read as a sentence only with the subject before them.
QString failureMessage(Language language, const Failure& failure) {
    // Only the words go through fillIn. The subject is joined on afterwards, so a file name
    // containing "%1" appears as it is.
    QString text = fillIn(failureText(language, failure.kind), failure.values);
    // Without a subject the words stand alone, with no separator in front.
    if (failure.subject.empty()) return text;
    // French sets its colon apart.
    const QString separator = language == Language::French ? QStringLiteral(" : ") : QStringLiteral(": ");
    return QString::fromStdString(failure.subject) + separator + text;
}

// Sorts an exception by its dynamic type: the engine's own failure, then memory exhaustion, then
// anything else. The pointer form of dynamic_cast gives null on a mismatch, so a failed test
// simply moves on to the next.
QString failureMessage(Language language, const std::exception& error) {
    if (const auto* failure = dynamic_cast<const FailureError*>(&error))
        return failureMessage(language, failure->failure());
    // The standard library's allocation failure carries no kind, so it is turned into NoMemory
    // with no subject and no values; in French it reads "mémoire insuffisante".
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return failureMessage(language, Failure{FailureKind::NoMemory, {}, {}});
    // Other exceptions have no row to translate from, so their own text is shown unchanged,
    // whatever the language asked for.
    return QString::fromStdString(error.what());
}

// Serves an exception kept in an exception_ptr, for example one carried over from another thread.
// The pointer cannot be inspected directly, so the exception is thrown again and caught here; none
// leaves through the rethrow.
QString failureMessage(Language language, const std::exception_ptr& error) {
    try {
        // rethrow_exception requires a non-null pointer. A null one skips the throw and falls
        // through to the empty text at the end.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // The exception is caught by reference, which keeps its real type; a copy taken as
        // std::exception would be cut down and the dynamic_cast tests in the overload would no
        // longer recognise a FailureError.
        return failureMessage(language, e);
    } catch (...) {
    }
    // The empty text covers two cases: no exception was held, or the one held does not derive from
    // std::exception and so has no text to show. A caller cannot tell them apart by the result and
    // has to test the pointer itself.
    return {};
}

}  // namespace gr
