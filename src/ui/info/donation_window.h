#pragma once
// The donation window: the invitation, the amount list and the Donate button of the language its
// caption is in, over the program's background tile. Donate opens the payment service's page in
// the browser; the window stays open.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/lang/language.h"
#include "ui/widgets/picture_button.h"
#include "ui/widgets/tiled_background.h"

namespace gr {

class TForm8 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm8(QWidget* parent = nullptr);

    void retranslate(Language language);

    // The donation command's part.
    void showDonation();

    // The language the window shows its texts in: chosen at each showing from its caption.
    Language shownLanguage() const { return shownLanguage_; }

    // Handlers.
    void FormShow();
    void Image1Click();  // English
    void Image2Click();  // French
    void Button1Click();

    // Controls, under their design names.
    TTiledBackground* Client;
    QPlainTextEdit* Memo1;  // English invitation
    QPlainTextEdit* Memo2;  // French invitation
    QLabel* Label1;
    QListWidget* ListBox2;   // US dollars
    QListWidget* ListBox1;   // euros
    TPictureButton* Image1;  // Donate
    TPictureButton* Image2;  // Faire un don
    QPushButton* Button1;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void donate(Language language, const QListWidget* list);
    void say(const QString& message);

    Language shownLanguage_ = Language::English;
};

}  // namespace gr
