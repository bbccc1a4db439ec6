// The referee console.
#include "ui/app.h"

int main(int argc, char* argv[]) {
    CKarvelonApp app(argc, argv);
    return app.InitInstance();
}
