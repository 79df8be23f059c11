#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets an application object, so widgets can be made;
// the platform is offscreen (set by CTest, or here when run by hand).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
