#pragma once

#include "data/engine.h"

#include <memory>

// A PostgreSQL server named by a postgresql:// location.
std::unique_ptr<Engine> openServerEngine(const QString &uri);
