// Creating these controls the way a form file would (parent only) is a programming
// error that stops the program with a fixed message.
#include "colorslider/ColorSlider.h"
#include "colorslider/DefaultPreviewView.h"
#include "colorslider/GradientView.h"

#include <gtest/gtest.h>

using namespace inkvale;

TEST(UnsupportedCreationDeathTest, StopsWithMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ColorSlider slider(static_cast<QWidget*>(nullptr)),
                 "init\\(coder:\\) and storyboards are unsupported, use init\\(orientation:\\) instead\\.");
    EXPECT_DEATH(GradientView view(static_cast<QWidget*>(nullptr)), "init\\(coder:\\) has not been implemented");
    EXPECT_DEATH(DefaultPreviewView view(static_cast<QWidget*>(nullptr)), "init\\(coder:\\) has not been implemented");
}
