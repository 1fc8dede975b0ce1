// Show states, as programs pass them to started programs; programs here have
// no windows, so a state is only recorded.
#pragma once

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;
