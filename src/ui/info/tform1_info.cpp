// The main window's commands that open the information windows. Neither opens while a drawing runs.

#include "ui/app/app_context.h"
#include "ui/app/tform1.h"
#include "ui/info/tform3.h"
#include "ui/info/tform8.h"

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
