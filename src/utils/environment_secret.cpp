#include "utils/environment_secret.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>

#ifndef Q_OS_WIN
extern char **environ;
#endif

QByteArray take_environment_secret(const char *name)
{
    QByteArray value = qgetenv(name);
#ifndef Q_OS_WIN
    // The entries of the environment the program was started with lie in the memory the
    // system reads /proc/<pid>/environ from; unsetting one only drops the pointer to it.
    const size_t name_length = std::strlen(name);
    for (char **entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, name, name_length) == 0 && (*entry)[name_length] == '=') {
            char *bytes = *entry + name_length + 1;
            std::memset(bytes, 0, std::strlen(bytes));
        }
    }
#endif
    qunsetenv(name);
    return value;
}
