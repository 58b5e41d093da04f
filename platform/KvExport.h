// KV_EXPORT marks the interface a shared library exports; everything else is
// hidden (the build uses -fvisibility=hidden). Used by the platform layer and
// by every deliverable for its own exported classes and entry points.
#pragma once

#define KV_EXPORT __attribute__((visibility("default")))
