// The main window's commands that open the information windows. Neither opens while a drawing runs.

#include "ui/app/app_context.h"
#include "ui/info/about_window.h"
#include "ui/info/donation_window.h"
#include "ui/main_window/main_window.h"

namespace gr {

void TForm1::About2Click() {
    if (isBusy() || !appContext().form3) return;
    appContext().form3->showWithBanner();
}

void TForm1::Image20Click() {
    if (isBusy() || !appContext().form8) return;
    appContext().form8->showDonation();
}

}  // namespace gr
