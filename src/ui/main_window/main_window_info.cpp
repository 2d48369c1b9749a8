// The main window's commands that open the information windows. Neither opens while a drawing runs.

#include "ui/main_window/main_window.h"

namespace gr {

void TForm1::About2Click() {
    if (!isBusy()) emit aboutWindowRequested();
}

void TForm1::Image20Click() {
    if (!isBusy()) emit donationWindowRequested();
}

}  // namespace gr
