#pragma once

#include "data/engine.h"

#include <memory>

// The encrypted database file, keyed with its password.
std::unique_ptr<Engine> openFileEngine(const QString &path, const QString &password, bool readOnly,
                                       bool mustExist);
