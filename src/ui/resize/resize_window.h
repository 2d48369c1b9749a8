#pragma once
// The resize window: the photo's new width and height, each in pixels, in per cent of the current
// size and on a scroll bar, optionally kept in the photo's proportions. "OK" hands the two numbers to
// the drawing session's resize; the window itself only keeps its six fields consistent.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "ui/lang/language.h"

namespace gr {

class TDrawingSession;
class TTiledBackground;

class TForm10 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm10(TDrawingSession& session, QWidget* parent = nullptr);

    void retranslate(Language language);

    // --- Handlers, under their design names.
    // Reloads every field from the photo's current size.
    void FormActivate();
    void Edit1KeyUp();
    void Edit2KeyUp();
    void Edit3KeyUp();
    void Edit4KeyUp();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void CheckBox1Click();
    void Button1Click();  // OK
    void Button2Click();  // Cancel
    // 1: the height group changed, 2: the width group changed. Does nothing unless the ratio is kept.
    void Synchronize(int mode);

    // --- Controls, under their design names.
    TTiledBackground* Client;
    QLabel* Label1;
    QLineEdit* Edit1;
    QLineEdit* Edit3;
    QLabel* Label3;
    QScrollBar* ScrollBar1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLineEdit* Edit4;
    QLabel* Label4;
    QScrollBar* ScrollBar2;
    QCheckBox* CheckBox1;
    QPushButton* Button2;
    QPushButton* Button1;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // One side's three controls and the photo's size on that side.
    struct Group {
        QLineEdit* pixels;
        QLineEdit* percent;
        QScrollBar* bar;
        bool width;
    };
    Group widthGroup() const { return {Edit1, Edit3, ScrollBar1, true}; }
    Group heightGroup() const { return {Edit2, Edit4, ScrollBar2, false}; }
    int sourceSide(bool width) const;
    // False when a field could not be converted (the message has been shown).
    bool pixelFieldChanged(const Group& group);
    bool percentFieldChanged(const Group& group);
    void scrollBarChanged(const Group& group);
    void resetGroup(const Group& group);
    // The field's text as a 32-bit integer; on failure the conversion message is shown and false
    // comes back, and the handler stops there.
    bool valueOf(QLineEdit* edit, int& value);

    TDrawingSession& session_;
    Language language_ = Language::English;
};

}  // namespace gr
