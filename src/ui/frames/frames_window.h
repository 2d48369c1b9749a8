#pragma once
// The frames window: frame style, margin, realistic frame picture and the two frame colours, with a
// 200 x 200 preview of a framed picture's top-left corner redrawn shortly after every change. Opened
// modally from the drawing parameters window; its choices go to the settings model as they change.

#include <QDialog>

#include "engine/core/bitmap.h"
#include "engine/frames/frame_preview.h"
#include "ui/lang/language.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/preview_image.h"
#include "ui/widgets/tiled_background.h"
#include "ui/widgets/up_down.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gr {

class TDrawingSession;
class TSettingsModel;

// A colour swatch (a rectangle filled with the colour, black outline) that reports a mouse press.
class TColourSwatch : public QWidget {
    Q_OBJECT
  public:
    explicit TColourSwatch(QWidget* parent = nullptr);
    void setColour(ColourValue colour);
    ColourValue colour() const { return colour_; }

  signals:
    void pressed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    ColourValue colour_ = 0;
};

class TForm5 : public QDialog {
    Q_OBJECT
  public:
    TForm5(TDrawingSession& session, TSettingsModel& settings, QWidget* owner = nullptr);
    ~TForm5() override;

    // --- The frame style (the list's index, -1 with no selection), the margin and the realistic frame
    // number, as the window shows them and the settings model holds them.
    int frameStyle() const;
    int margin() const;
    int frameNumber() const;
    void retranslate(Language language);
    const Bitmap& previewPicture() const { return preview_; }

    // --- Handlers, under their design names.
    void FormActivate();
    void ComboBox1Change();
    void Button1Click();
    void Edit1KeyPress(int key);
    void Edit1Change();
    void UpDown1Click();
    void UpDown2Click();
    void UpDown2MouseUp();
    void Shape1MouseDown();
    void Shape2MouseDown();
    void Timer1Timer();
    // IsNumber: every character a decimal digit; the empty text counts as a number (widgets/number_text).
    static bool IsNumber(const QString& text);

    // --- Controls, under their design names.
    TTiledBackground* Client;
    QLabel* Label1;
    QComboBox* ComboBox1;
    TUpDown* UpDown2;
    QLabel* Label3;
    TColourSwatch* Shape1;
    QLabel* Label4;
    TColourSwatch* Shape2;
    QLabel* Label2;
    QLineEdit* Edit1;
    TUpDown* UpDown1;
    TPreviewImage* Image1;
    QPushButton* Button1;
    TIntervalTimer* Timer1;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void connectHandlers();
    void applyStyleVisibility();
    // Shows the colour dialog starting at the colour; returns the dialog's colour afterwards (the
    // chosen one, or the start colour when cancelled).
    ColourValue chooseColour(ColourValue start);
    void setFrameColours(ColourValue fill, ColourValue line);
    // Writes the style, margin and number into the settings model.
    void publishFrame();

    TDrawingSession& session_;
    TSettingsModel& settings_;
    Bitmap preview_;
};

}  // namespace gr
