#include "ui/app/app_context.h"

#include "ui/app/tform1.h"
#include "ui/info/tform3.h"
#include "ui/info/tform8.h"
#include "ui/parameters/tform4.h"
#include "ui/view/tform10.h"
#include "ui/view/tform7.h"

namespace gr {

AppContext& appContext() {
    static AppContext context;
    return context;
}

void AppContext::createWindows() {
    // Later windows read the main window while they are created (the parameters window copies the
    // source picture into its preview), so each is registered as soon as it exists.
    form1 = new TForm1();
    form10 = new TForm10(form1);
    form8 = new TForm8(form1);
    form3 = new TForm3(form1);
    form4 = new TForm4();
    form7 = new TForm7(form1);
}

void AppContext::destroyWindows() {
    delete form7;
    form7 = nullptr;
    delete form4;
    form4 = nullptr;
    delete form3;
    form3 = nullptr;
    delete form8;
    form8 = nullptr;
    delete form10;
    form10 = nullptr;
    delete form1;
    form1 = nullptr;
}

}  // namespace gr
