// Test entry of the headless tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <clocale>
#include <cstring>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
