/*
 * Sets the English edition and hands the arguments to CPelnixApp::Main, returning its exit code.
 */
#include "app/PelnixApp.h"
#include "model/Edition.h"

int main(int argc, char** argv) {
    SetEdition(Edition::English);
    return CPelnixApp::Main(argc, argv);
}
