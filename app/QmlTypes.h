#pragma once

// Registers the program's QML types, each under a module named after its
// class, version 1.0, and the "AppSettings" singleton.
void registerQmlTypes();
