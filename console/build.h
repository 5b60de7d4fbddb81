// Which build of the library this is: the start program's own (1) or the
// one every other program links (0).
#pragma once

#ifndef MJINL_START_BUILD
#define MJINL_START_BUILD 0
#endif

namespace mjinl {
inline constexpr bool kStartBuild = MJINL_START_BUILD != 0;
}
