// Chromix: the colour measure module (the colour application on its own, without the DAZU
// extension). Its measurement windows, data file and comparison join the application
// through its window factory, file codec and comparison factory.
#include "modules/colour/app/app.h"

namespace {
orvex::colour::CChromixApp g_app(orvex::colour::ChromixProfile());
}
