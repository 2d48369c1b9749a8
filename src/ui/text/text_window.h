#pragma once
// The text window: the line of text for the drawing, its font, colour and placement, and a live
// preview of it drawn straight onto the result picture (the pixels under it saved and put back before
// every redraw). "OK" writes the text anti-aliased for good; closing the window otherwise removes the
// preview. Its settings, which it writes into the settings model as they change, are what the
// finishing pass writes after every drawing while the text option is on.

#include <QDialog>

#include "engine/text/text_overlay.h"
#include "ui/lang/language.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace gr {

class TDrawingSession;
class TSettingsModel;
class TTiledBackground;
struct TJobEnd;

class TForm9 : public QDialog {
    Q_OBJECT
  public:
    TForm9(TDrawingSession& session, TSettingsModel& settings, QWidget* owner = nullptr);
    ~TForm9() override;

    // --- For the drawing route and the other windows.
    // The text settings: text, font, colour, placement and the two positions.
    TextSettings textSettings() const;
    // After the result picture changed (the finishing pass wrote the text on a new drawing, the photo
    // was resized): the scroll bars take its size as their ranges and the given positions, without a
    // redraw.
    void setPositions(TextPosition position, int resultWidth, int resultHeight);
    bool TextShown() const { return preview_.shown(); }
    const TextPreview& preview() const { return preview_; }
    void setTextFont(const TextFont& font);
    void setTextColour(ColourValue colour);
    void retranslate(Language language);

    // --- The routines of the text overlay.
    void SetPos();
    void PreviewRedraw();
    void FormActivate();
    void Confirm();
    // Closing by any other way than "OK": the preview goes, the picture is as before.
    void FormClose();

    // --- Handlers, under their design names.
    void BitBtn1Click();
    void BitBtn2Click();
    void Button1Click() { Confirm(); }
    void ComboBox1Change();
    void Edit1Change();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void Edit2Change();
    void Edit3Change();
    // A position control took the focus (or a scroll bar was dragged): the placement becomes user defined.
    void positionControlEntered();

    // --- Controls, under their design names.
    TTiledBackground* Client;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QScrollBar* ScrollBar1;
    QLabel* Label3;
    QLineEdit* Edit3;
    QScrollBar* ScrollBar2;
    QPushButton* Button1;

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildControls();
    void connectHandlers();
    // The position field validation of one field against its scroll bar.
    void validatePosition(QLineEdit* field, QScrollBar* bar);
    void setFieldText(QLineEdit* field, int value);
    // Tells the main window which part of its result picture changed.
    void refreshResult(const TextPreview::Box& box);
    // Writes the text settings into the settings model.
    void publishText();
    // After a drawing: where the finishing pass wrote the text.
    void drawingFinished(const TJobEnd& end);

    TDrawingSession& session_;
    TSettingsModel& settings_;
    TextFont font_;
    ColourValue colour_ = TextSettings{}.colour;
    TextPreview preview_;
    bool confirming_ = false;
};

}  // namespace gr
