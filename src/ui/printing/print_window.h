#pragma once
// The print preview window: which printer (a system printer, or "Save as PDF", which every machine
// has), the page's orientation, where the drawing goes on the page and how large, a small picture of
// the page that follows every change, and OK, which prints one page.

#include <QImage>
#include <QPrinter>
#include <QString>
#include <QWidget>

#include "ui/lang/language.h"
#include "ui/printing/page_geometry.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;

namespace gr {

class TDrawingSession;
class TTiledBackground;
class TUpDown;
class TIntervalTimer;

// The page picture: white page, the drawing stretched into its rectangle, clipped to the page.
class TPagePicture : public QWidget {
    Q_OBJECT
  public:
    explicit TPagePicture(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

class TForm6 : public QWidget {
    Q_OBJECT
  public:
    TForm6(TDrawingSession& session, QWidget* owner);
    ~TForm6() override;

    void retranslate(Language language);

    // --- The printer in use.
    // Whether output goes to a PDF file instead of a system printer.
    bool printsToPdf() const;
    // Selects a system printer by name; an unknown name selects "Save as PDF" instead.
    void selectPrinter(const QString& name);
    void selectPdf();
    // The file the next PDF goes to; empty: OK asks for one.
    void setPdfFileName(const QString& path) { pdfFileName_ = path; }
    const QString& pdfFileName() const { return pdfFileName_; }
    QPrinter& printer() { return printer_; }

    // --- The numbers the geometry works with, as the window holds them now.
    PageMeasures measures() const;
    Placement placement() const;
    // The page picture's size for the current page and orientation.
    PagePictureSize pagePicture() const;

    // --- Handlers, under their design names.
    void FormActivate();  // the page picture
    void Timer1Timer();
    void BitBtn1Click();  // the printer-setup dialog; also a click or a key in the memo
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void UpDown1Click();
    void UpDown2Click();
    void UpDown3Click();
    void Edit1Change();
    void Button2Click();
    void Button3Click() { close(); }

    // --- Controls, under their design names.
    TTiledBackground* Client;
    QLabel* Label6;
    QLineEdit* Memo1;
    QPushButton* BitBtn1;
    QGroupBox* OrientationBox;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5;
    QGroupBox* GroupBox1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label5;
    QLabel* Label4;
    TUpDown* UpDown2;
    TUpDown* UpDown3;
    QLabel* Label1;
    QLineEdit* Edit1;
    TUpDown* UpDown1;
    QPushButton* Button2;
    QPushButton* Button3;
    QWidget* Shape1;
    TPagePicture* Image1;
    TIntervalTimer* Timer1;

  protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void changeEvent(QEvent* event) override;    // activation
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void connectHandlers();
    void centreOverMainWindow();
    // Sets the printer's orientation and checks the matching button without its click handler.
    void setOrientation(QPageLayout::Orientation orientation);
    void showPrinterName();
    // Paints the page: white, then the drawing stretched into the rectangle.
    static void paintPage(QPainter& painter, const QImage& drawing, const PageRect& rect, const QSize& page);
    // Prints the drawing on the current printer, or into the PDF file. Errors are shown.
    void print(const QImage& drawing);
    void showError(const QString& message);

    TDrawingSession& session_;
    QPrinter printer_;
    QString pdfFileName_;
    Language language_ = Language::English;
    QButtonGroup* orientationGroup_ = nullptr;
    QButtonGroup* placementGroup_ = nullptr;
};

}  // namespace gr
