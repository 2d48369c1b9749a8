// The print preview window: the placement arithmetic against its plain transcription and the worked
// examples, the scale field, orientation, the offset spins and the language switch, the PDF output
// that stands in for a missing printer, and the page as printed, rasterised and measured.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <random>

#include "engine/codecs/picture_file.h"
#include "reference/page_geometry_reference.h"
#include "support/ui_fixture.h"
#include "ui/app/app_context.h"
#include "ui/lang/language.h"
#include "ui/main_window/main_window.h"
#include "ui/parameters/parameters_window.h"
#include "ui/printing/page_geometry.h"
#include "ui/printing/print_window.h"
#include "ui/session/drawing_session.h"
#include "ui/widgets/up_down.h"

using namespace gr;

namespace {

Bitmap solidPicture(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    Bitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.row(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return picture;
}

// The box of the pixels darker than mid-grey in a PPM picture (P6), and the picture's size.
struct DarkBox {
    int width = 0, height = 0;
    int left = -1, top = -1, right = -1, bottom = -1;  // inclusive
};
DarkBox darkBoxOfPpm(const QByteArray& ppm) {
    DarkBox box;
    // Header: "P6\n<w> <h>\n255\n".
    QList<QByteArray> fields;
    qsizetype at = 0;
    while (fields.size() < 4 && at < ppm.size()) {
        while (at < ppm.size() && QChar::isSpace(ppm[at]))
            ++at;
        qsizetype end = at;
        while (end < ppm.size() && !QChar::isSpace(ppm[end]))
            ++end;
        fields << ppm.mid(at, end - at);
        at = end;
    }
    ++at;  // the one blank after the maximum value
    if (fields.size() < 4 || fields[0] != "P6") return box;
    box.width = fields[1].toInt();
    box.height = fields[2].toInt();
    const auto* pixels = reinterpret_cast<const unsigned char*>(ppm.constData() + at);
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            const unsigned char* p = pixels + 3 * (static_cast<qsizetype>(y) * box.width + x);
            if (p[0] + p[1] + p[2] >= 3 * 128) continue;
            if (box.left < 0 || x < box.left) box.left = x;
            if (box.right < x) box.right = x;
            if (box.top < 0) box.top = y;
            box.bottom = y;
        }
    }
    return box;
}

}  // namespace

class PrintWindowTest : public QObject, public test::UiFixture {
    Q_OBJECT

  private:
    TForm6* form6() { return appContext().form6; }

    // Makes a photo of the size the main window's drawing; its result is an exact copy.
    void setDrawing(const Bitmap& picture) {
        const QString file = dir.filePath(QStringLiteral("drawing.bmp"));
        writeFileAtomically(QFile::encodeName(file).toStdString(), encodeBmp(picture));
        QString error;
        QVERIFY2(session->OpenBatchImage(file, error), qPrintable(error));
    }

    // A PDF page of exactly 6800 x 4800 printer pixels (landscape) at 600 dpi, no margins.
    void useWorkedExamplePage() {
        form6()->selectPdf();
        QPrinter& printer = form6()->printer();
        printer.setPageSize(
            QPageSize(QSizeF(8.0, 11.0 + 1.0 / 3.0), QPageSize::Inch, QString(), QPageSize::ExactMatch));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }

    // Prints to a PDF file and rasterises it at 60 dpi.
    DarkBox printAndMeasure(const QString& name) {
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        QFile::remove(pdf);
        form6()->setPdfFileName(pdf);
        form6()->Button2Click();
        if (!QFile::exists(pdf)) return {};
        QProcess raster;
        const QString prefix = dir.filePath(name);
        raster.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"),
                                                  QStringLiteral("-singlefile"), pdf, prefix});
        if (!raster.waitForFinished(60000) || raster.exitCode() != 0) return {};
        QFile ppm(prefix + QStringLiteral(".ppm"));
        if (!ppm.open(QIODevice::ReadOnly)) return {};
        return darkBoxOfPpm(ppm.readAll());
    }

  private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Graphitorium"));
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        createWindows();
        appContext().form4->setPreviewTimer(0);
    }
    void cleanupTestCase() { destroyWindows(); }
    void cleanup() { form6()->hide(); }

    // The worked examples, checked against the numbers worked out by hand and the transcription.
    void workedExamples() {
        // 1000 x 800 on a 6800 x 4800 landscape page at rx = ry = 6: "Full page" is 108, and the
        // printed rectangle 6091 x 4872 at (354, -36), overflowing the page by 72 pixels.
        PageMeasures m{1000, 800, 6800, 4800, 6, 6};
        QCOMPARE(fullPageScale(m), 108);
        QCOMPARE(reference::fullPageScale(1000, 800, 6800, 4800, 6, 6), 108);
        const PagePictureSize picture = pagePictureSize(6800, 4800, true);
        QCOMPARE(picture.width, 185);  // r = 70, 13000 div 70
        QCOMPARE(picture.height, 130);
        QCOMPARE(printedRect(m, Placement{108, 0, 0}, picture), (PageRect{354, -36, 6091, 4872}));

        // 500 x 400 at scale 100: 2820 x 2256 printer pixels, centred.
        m = PageMeasures{500, 400, 6800, 4800, 6, 6};
        QCOMPARE(printedRect(m, Placement{100, 0, 0}, picture),
                 (PageRect{(6800 - 2820) / 2, (4800 - 2256) / 2, 2820, 2256}));

        // A square drawing takes the page width even on a tall page; the height would give 108.
        m = PageMeasures{1000, 1000, 4800, 6800, 6, 6};
        QCOMPARE(fullPageScale(m), 75);
        // The spin's range bounds "Full page".
        QCOMPARE(fullPageScale(PageMeasures{10, 8, 6800, 4800, 6, 6}), kMaximumScale);
        QCOMPARE(fullPageScale(PageMeasures{60000, 8, 6800, 4800, 6, 6}), kMinimumScale);
        // Negative offsets truncate toward zero: -1 page-picture pixel is -3675 / 100 = -36 pixels.
        const PageRect left =
            printedRect(PageMeasures{500, 400, 6800, 4800, 6, 6}, Placement{100, -1, 0}, picture);
        QCOMPARE(left.left, (6800 - 2820) / 2 - 36);
    }

    void geometryMatchesTranscription() {
        std::mt19937 random(7);
        const auto pick = [&random](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        for (int k = 0; k < 2000; ++k) {
            const bool landscape = pick(0, 1) == 1;
            // Real pages: taller than wide in portrait, wider in landscape, 300 to 1200 dpi.
            const int dpi = pick(1, 4) * 300;
            int PW = pick(4 * dpi, 9 * dpi);
            int PH = pick(PW + 1, 2 * PW);
            if (landscape) std::swap(PW, PH);
            const int W = pick(1, 5000), H = pick(1, 5000);
            const int rx = dpi / 96, ry = dpi / 96;
            const int S = pick(kMinimumScale, kMaximumScale);
            const int X = pick(-kMaximumOffset, kMaximumOffset), Y = pick(-kMaximumOffset, kMaximumOffset);
            const reference::PageGeometry g =
                reference::pageGeometry(W, H, PW, PH, rx, ry, S, X, Y, landscape, 456, 329);
            const PageMeasures m{W, H, PW, PH, rx, ry};
            const Placement p{S, X, Y};
            const PagePictureSize picture = pagePictureSize(PW, PH, landscape);
            QCOMPARE(picture.width, g.PgW);
            QCOMPARE(picture.height, g.PgH);
            const PageRect box = pagePictureRect(456, 329, picture);
            QCOMPARE(box.left, g.pictureLeft);
            QCOMPARE(box.top, g.pictureTop);
            QCOMPARE(previewRect(m, p, picture),
                     (PageRect{g.previewLeft, g.previewTop, g.previewW, g.previewH}));
            QCOMPARE(printedRect(m, p, picture), (PageRect{g.printLeft, g.printTop, g.printW, g.printH}));
            QCOMPARE(fullPageScale(m), clampScale(reference::fullPageScale(W, H, PW, PH, rx, ry)));
        }
    }

    void scaleText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");  // -1: refused, the scale keeps its value
        QTest::newRow("number") << "250" << 250;
        QTest::newRow("with percent") << "250%" << 250;
        QTest::newRow("above the range") << "2000" << 1000;
        QTest::newRow("below the range") << "1" << 5;
        QTest::newRow("negative") << "-40%" << 5;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("percent only") << "%" << -1;
        QTest::newRow("letters") << "12a%" << -1;
        QTest::newRow("two percent signs") << "50%%" << -1;
        QTest::newRow("beyond 32 bits") << "99999999999" << -1;
    }
    void scaleText() {
        QFETCH(QString, text);
        QFETCH(int, scale);
        form6()->UpDown1->setPosition(77);
        test::ModalAnswerer answers;
        answers.acceptEveryMessageBox();
        form6()->Edit1->setText(text);
        QCOMPARE(form6()->UpDown1->position(), scale < 0 ? 77 : scale);
        QCOMPARE(answers.messages.size(), scale < 0 ? 1 : 0);
        if (scale < 0) QVERIFY(answers.messages.first().contains(QStringLiteral("'%1'").arg(text)));
        // The text stays as typed: the spin does not rewrite it.
        QCOMPARE(form6()->Edit1->text(), text);
        form6()->Edit1->setText(QStringLiteral("100%"));
    }

    void showingTurnsThePageWithTheDrawing() {
        setDrawing(solidPicture(100, 80, 0, 0, 0));
        form6()->show();
        QVERIFY(form6()->RadioButton5->isChecked());
        QCOMPARE(form6()->printer().pageLayout().orientation(), QPageLayout::Landscape);
        const PagePictureSize landscape = form6()->pagePicture();
        QCOMPARE(landscape.height, 130);
        QVERIFY(landscape.width > 130);
        QCOMPARE(form6()->Image1->size(), QSize(landscape.width, landscape.height));
        form6()->hide();

        // A square drawing takes portrait.
        setDrawing(solidPicture(90, 90, 0, 0, 0));
        form6()->show();
        QVERIFY(form6()->RadioButton4->isChecked());
        QCOMPARE(form6()->printer().pageLayout().orientation(), QPageLayout::Portrait);
        QCOMPARE(form6()->pagePicture().width, 130);
        QCOMPARE(form6()->Image1->width(), 130);
        // The page picture is centred right of the control column, its shadow 7 pixels off.
        const PageRect box = pagePictureRect(456, 329, form6()->pagePicture());
        QCOMPARE(form6()->Image1->pos(), QPoint(box.left, box.top));
        QCOMPARE(form6()->Shape1->pos(), QPoint(box.left + 7, box.top + 7));
    }

    void offsetSpinsAndTheFrenchSwitch() {
        form6()->RadioButton2->click();
        QCOMPARE(form6()->Label3->text(), QStringLiteral("0"));
        for (int i = 0; i < 40; ++i)
            form6()->UpDown2->rightArrow()->click();
        // An arrow picks "User-defined position" by itself.
        QVERIFY(form6()->RadioButton3->isChecked());
        QCOMPARE(form6()->Label3->text(), QStringLiteral("40"));
        QCOMPARE(form6()->placement().offsetX, 40);
        form6()->UpDown3->leftArrow()->click();
        QCOMPARE(form6()->placement().offsetY, -1);

        // French: the offsets in use go back to 0, the spins stay where they were.
        switchLanguage(Language::French);
        QCOMPARE(form6()->Label3->text(), QStringLiteral("0"));
        QCOMPARE(form6()->placement().offsetX, 0);
        QCOMPARE(form6()->placement().offsetY, 0);
        QCOMPARE(form6()->windowTitle(), QStringLiteral("Aper\u00e7u avant impression"));
        QCOMPARE(form6()->RadioButton1->text(), QStringLiteral("Pleine page  "));
        form6()->UpDown2->rightArrow()->click();
        QCOMPARE(form6()->Label3->text(), QStringLiteral("41"));
        // English leaves the offsets alone.
        switchLanguage(Language::English);
        QCOMPARE(form6()->Label3->text(), QStringLiteral("41"));
        QCOMPARE(form6()->windowTitle(), QStringLiteral("Print preview "));
        form6()->RadioButton2->click();
        QCOMPARE(form6()->placement().offsetX, 0);
        QCOMPARE(form6()->UpDown2->position(), 0);
    }

    void fullPageFollowsTheDrawing() {
        setDrawing(solidPicture(1000, 800, 0, 0, 0));
        useWorkedExamplePage();
        form6()->show();
        form6()->printer().setPageOrientation(QPageLayout::Landscape);
        QCOMPARE(form6()->measures().pageWidth, 6800);
        QCOMPARE(form6()->measures().pageHeight, 4800);
        // Offscreen the screen has 96 dpi, so a 600-dpi PDF page gives rx = ry = 6.
        QCOMPARE(form6()->measures().rx, 6);
        form6()->RadioButton1->click();
        QCOMPARE(form6()->UpDown1->position(), 108);
        QCOMPARE(form6()->Edit1->text(), QStringLiteral("108%"));
        // While "Full page" stays selected the timer recomputes it for the drawing now shown.
        setDrawing(solidPicture(500, 800, 0, 0, 0));
        form6()->Timer1Timer();
        QCOMPARE(form6()->UpDown1->position(), 4800 * 100 / (800 * 6) - 5);
        form6()->RadioButton2->click();
        form6()->Edit1->setText(QStringLiteral("100%"));
    }

    // The PDF page, rasterised: the drawing's box lies where the arithmetic puts it, to the pixel.
    void pdfPlacement_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("offsetX");
        QTest::addColumn<int>("offsetY");
        QTest::newRow("centred at 100") << 100 << 0 << 0;
        QTest::newRow("moved") << 100 << 5 << -3;
        QTest::newRow("enlarged and moved") << 150 << -12 << 9;
    }
    void pdfPlacement() {
        QFETCH(int, scale);
        QFETCH(int, offsetX);
        QFETCH(int, offsetY);
        setDrawing(solidPicture(500, 400, 30, 20, 10));
        useWorkedExamplePage();
        form6()->show();
        form6()->Edit1->setText(QString::number(scale) + QLatin1Char('%'));
        for (int i = 0; i < std::abs(offsetX); ++i)
            (offsetX > 0 ? form6()->UpDown2->rightArrow() : form6()->UpDown2->leftArrow())->click();
        for (int i = 0; i < std::abs(offsetY); ++i)
            (offsetY > 0 ? form6()->UpDown3->rightArrow() : form6()->UpDown3->leftArrow())->click();
        QCOMPARE(form6()->placement().offsetX, offsetX);
        QCOMPARE(form6()->placement().offsetY, offsetY);

        const PageRect expected =
            printedRect(form6()->measures(), form6()->placement(), form6()->pagePicture());
        const DarkBox box = printAndMeasure(QStringLiteral("placement"));
        // 60 dpi: one raster pixel is 10 printer pixels.
        QCOMPARE(box.width, 680);
        QCOMPARE(box.height, 480);
        const auto near = [](int measured, double expectedPrinterPixels) {
            return std::abs(measured - expectedPrinterPixels / 10.0) <= 1.0;
        };
        QVERIFY2(near(box.left, expected.left), qPrintable(QString::number(box.left)));
        QVERIFY2(near(box.top, expected.top), qPrintable(QString::number(box.top)));
        QVERIFY2(near(box.right + 1, expected.left + expected.width), qPrintable(QString::number(box.right)));
        QVERIFY2(near(box.bottom + 1, expected.top + expected.height),
                 qPrintable(QString::number(box.bottom)));
        // OK closes the window.
        QVERIFY(!form6()->isVisible());
        form6()->RadioButton2->click();
        form6()->Edit1->setText(QStringLiteral("100%"));
    }

    void anExistingPdfIsReplacedOnlyWhenConfirmed() {
        setDrawing(solidPicture(50, 40, 0, 0, 0));
        form6()->selectPdf();
        const QString pdf = dir.filePath(QStringLiteral("kept.pdf"));
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not to be lost");
        old.close();
        form6()->setPdfFileName(pdf);
        form6()->show();
        {
            test::ModalAnswerer answers;
            answers.pressInMessageBox(QMessageBox::Cancel);
            form6()->Button2Click();
            QCOMPARE(answers.messages.size(), 1);
        }
        QFile kept(pdf);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not to be lost"));
        kept.close();
        {
            test::ModalAnswerer answers;
            answers.pressInMessageBox(QMessageBox::Ok);
            form6()->show();
            form6()->Button2Click();
        }
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().startsWith("%PDF"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*kept*")}, QDir::Files).size(), 1);
    }

    void withoutAPrinterPrintingGoesToPdf() {
        if (!QPrinterInfo::availablePrinterNames().isEmpty()) QSKIP("this machine has printers");
        // Start-up chose the PDF output; the command and the tool button open the window.
        QVERIFY(form6()->printsToPdf());
        QCOMPARE(form6()->Memo1->text(), QStringLiteral("Save as PDF"));
        QVERIFY(form1->Imprimer1->isEnabled());
        QVERIFY(form1->Image14->isEnabled());
        form1->Imprimer1->trigger();
        QVERIFY(form6()->isVisible());
        form6()->hide();
        // A printer name that does not exist leaves the PDF output in place.
        form6()->selectPrinter(QStringLiteral("no such printer"));
        QVERIFY(form6()->printsToPdf());
        switchLanguage(Language::French);
        QCOMPARE(form6()->Memo1->text(), QStringLiteral("Enregistrer en PDF"));
        switchLanguage(Language::English);
    }

    void busyMainWindowOpensNoPrintWindow() {
        session->job().setBusy(true);
        form1->Imprimer1Click();
        const bool shown = form6()->isVisible();
        session->job().setBusy(false);
        QVERIFY(!shown);
    }
};

QTEST_MAIN(PrintWindowTest)
#include "print_window_test.moc"
