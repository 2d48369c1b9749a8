#pragma once
// The full-screen preview: a borderless window the size of the desktop, the background tile behind
// one stretched picture. Any click or key closes it.

#include <QDialog>
#include <QImage>

#include "ui/widgets/image.h"
#include "ui/widgets/tiled_background.h"

namespace gr {

class TForm7 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm7(QWidget* parent = nullptr);

    // Shows `picture` (already resampled to its place) at `place` and runs the window modally.
    void showPreview(const QImage& picture, const QRect& place);

    TTiledBackground* Client;  // the whole window, under Image1
    TImage* Image1;

  signals:
    // The preview closed, by any road.
    void closed();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // FormKeyDown
    void done(int result) override;

  private:
    void FormClick();
    void Image1Click();
    void FormClose();

    bool closing_ = false;
};

}  // namespace gr
