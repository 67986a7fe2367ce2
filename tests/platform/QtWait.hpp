#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

namespace Velmorand::test {

// Runs Qt's loop until `done` holds; false when it does not within the limit. Real services
// answer in their own time, so tests wait for a result, never for a span.
inline bool runQtUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs Qt's loop for a while, to show that something does not happen.
inline void runQtFor(std::chrono::milliseconds span) {
    runQtUntil([] { return false; }, span);
}

}  // namespace Velmorand::test
