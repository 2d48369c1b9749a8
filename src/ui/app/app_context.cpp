#include "ui/app/app_context.h"

#include "ui/app/tform1.h"
#include "ui/batch/tform2.h"
#include "ui/parameters/tform4.h"
#include "ui/printing/tform6.h"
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
    form2 = new TForm2(form1);
    form4 = new TForm4(form1);
    form6 = new TForm6(form1);
    form7 = new TForm7(form1);
}

bool AppContext::batchWindowVisible() const {
    return form2 && form2->isVisible();
}

void AppContext::destroyWindows() {
    delete form7;
    form7 = nullptr;
    delete form6;
    form6 = nullptr;
    delete form4;
    form4 = nullptr;
    delete form2;
    form2 = nullptr;
    delete form10;
    form10 = nullptr;
    delete form1;
    form1 = nullptr;
}

}  // namespace gr
