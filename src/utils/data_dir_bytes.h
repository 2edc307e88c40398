#pragma once

#include <QByteArray>

// The data directory named on the command line, as the environment is to carry it to
// the paths. A name of valid UTF-8 is returned as it is. Any other would not pass
// through the program's text paths unchanged: that directory is made with its exact
// bytes (and its missing parents) and then reached through the program's open handle
// of it, /proc/self/fd/<n>, for the rest of the run. Throws std::runtime_error naming
// the path and the system's reason.
QByteArray data_dir_for_environment(const QByteArray &given);
