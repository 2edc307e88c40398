#pragma once

#include <QByteArray>

// Takes a secret out of the process's environment: returns its value, overwrites the
// value's bytes where the environment keeps them (so that /proc/<pid>/environ no longer
// shows it) and removes the variable, so that no program started later inherits it.
// Empty when the variable is not set.
QByteArray take_environment_secret(const char *name);
