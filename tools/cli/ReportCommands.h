#pragma once

// zorva-cli report: the PDF report of a record file's range (Chinese edition). argv[1] is "report".
int RunReportCommand(int argc, char** argv);
// zorva-cli print: a print job of a record file, printed to a PDF file. argv[1] is "print".
int RunPrintCommand(int argc, char** argv);
