/*
 * Starts the program with VxencodeApp as its wxWidgets application object.
 */
#include "encoder/app/vxencode_app.h"

wxIMPLEMENT_APP(vx::vxencode::VxencodeApp);
