/*
 * Posts at most one refresh at a time. The flag clears before the callback, so a change made
 * during a refresh schedules another one.
 */
#include "Velmorand/views/ViewRefresh.hpp"

namespace Velmorand {

void ViewRefresh::schedule() {
    if (pending_) return;
    pending_ = true;
    loop_.post(lifetime_.guard([this] {
        pending_ = false;
        refresh_();
    }));
}

}  // namespace Velmorand
