// The one place that holds the program's version; the version block reads it.
#ifndef HALVANE_VERSION_H
#define HALVANE_VERSION_H

#define HALVANE_VERSION_MAJOR 1
#define HALVANE_VERSION_MINOR 0
#define HALVANE_VERSION_PATCH 0

#define HALVANE_TEXT_OF(x) #x
#define HALVANE_TEXT(x) HALVANE_TEXT_OF(x)
#define HALVANE_VERSION_TEXT                                              \
  HALVANE_TEXT(HALVANE_VERSION_MAJOR) "." HALVANE_TEXT(HALVANE_VERSION_MINOR) \
  "." HALVANE_TEXT(HALVANE_VERSION_PATCH)

#endif
