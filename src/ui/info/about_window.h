#pragma once
// The about window: the scrolling banner with the logo, the link to the product's web page and the
// copyright notice, which its heading folds away and brings back. Shown modally by the main window's
// about command, which arms the banner's timer; closing the window stops it.

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

#include "ui/lang/language.h"
#include "ui/widgets/click_label.h"
#include "ui/widgets/interval_timer.h"
#include "ui/widgets/picture_button.h"

namespace gr {

class TForm3 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm3(QWidget* parent = nullptr);

    void retranslate(Language language);

    // The about command's part: the banner starts moving 200 ms after the window shows.
    void showWithBanner();

    // Handlers.
    void Image1Click();
    void Label1Click();
    void Label3Click();  // both headings: fold the notice away or bring it back
    void Timer1Timer();

    // Controls, under their design names.
    TPictureButton* Image1;  // the banner, 1225 units wide, moved left by the timer
    TClickLabel* Label1;
    TClickLabel* Label2;
    TClickLabel* Label3;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    TIntervalTimer* Timer1;

    static constexpr int kClientWidth = 233;
    static constexpr int kExpandedHeight = 373;
    static constexpr int kCollapsedHeight = 129;

  protected:
    void closeEvent(QCloseEvent* event) override;  // FormClose
    void hideEvent(QHideEvent* event) override;

  private:
    void openProductPage();

    Language language_ = Language::English;
};

}  // namespace gr
