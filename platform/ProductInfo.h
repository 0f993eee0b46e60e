#pragma once

// The program's identity as the window shows it and the maker's service
// knows it.
inline constexpr const char kProductVersion[] = "3.1.3";
inline constexpr int kProductVersionId = 3;
