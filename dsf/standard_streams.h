// Standard input, output and error kept open for the programs that open users' files.
#pragma once

namespace dsf {

// Standard input, output and error are open from here on, whatever the program was started
// with. A descriptor left closed would be given to the next file opened, and whatever the
// program writes to that stream (a report, a warning) would go into a user's file, one that
// may be open for a repair. So each closed one gets the null device, opened the other way
// round (standard output for reading), so that using it fails as it would have closed.
// False when that cannot be done: the program must then open no file. Called first thing in
// main, before anything is opened.
bool OpenStandardStreams();

}  // namespace dsf
