// Private to Basalon's registry sources: the one registry mutex of the process,
// taken around every read-modify-write of the registry image (re-entrant).
#pragma once

#include <mutex>

std::recursive_mutex& shrRegistryMutex();
