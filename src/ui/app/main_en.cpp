/*
 * Runs the application in the English edition, which is set before startup.
 */
#include "ui/app/PelnixApp.h"
#include "core/model/Edition.h"

int main(int argc, char** argv) {
    SetEdition(Edition::English);
    return CPelnixApp::Main(argc, argv);
}
