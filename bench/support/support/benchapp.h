#pragma once

#include <QApplication>

namespace vtr::bench {

// The application a benchmark of windows runs in: the offscreen platform unless
// QT_QPA_PLATFORM names another, so that windows lay out and paint without a display.
class BenchApplication : public QApplication
{
public:
    BenchApplication(int& argc, char** argv);
};

} // namespace vtr::bench
