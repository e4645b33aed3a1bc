#pragma once

#include <QString>

// The user's home folder: $HOME when it is set to an absolute path, otherwise the
// password database's entry for the current user. Honouring $HOME lets the
// application run against a copied or generated home (the demo) unchanged.
QString homeDirectory();

// Expands a leading "~" or "~/" against homeDirectory(); other paths come back unchanged.
QString expandTilde(const QString& path);
