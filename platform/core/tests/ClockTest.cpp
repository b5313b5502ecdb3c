#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(FakeClock, SleepAdvancesTimeAtOnce) {
  FakeClock clock;
  ScopedClock use(clock);
  const auto before = TheClock().Now();
  TheClock().SleepMs(5000);
  EXPECT_EQ(TheClock().Now() - before, std::chrono::milliseconds(5000));
  EXPECT_EQ(TheClock().TickMs(), 5000u);
  EXPECT_EQ(clock.SleepCount(), 1u);
}

TEST(FakeClock, ScopedClockRestoresThePrevious) {
  Clock* outer = &TheClock();
  {
    FakeClock fake;
    ScopedClock use(fake);
    EXPECT_EQ(&TheClock(), &fake);
  }
  EXPECT_EQ(&TheClock(), outer);
}

TEST(SeededRandom, RepeatsForASeedAndStaysInRange) {
  SeededRandom a(42), b(42);
  for (int i = 0; i < 100; ++i) {
    const auto x = a.Next(10);
    EXPECT_EQ(x, b.Next(10));
    EXPECT_LT(x, 10u);
  }
  EXPECT_EQ(a.Next(0), 0u);
}

// An exit handler set before the first use runs after the statics made
// since are destroyed: the system's clock and random source still answer.
TEST(TheClockDeathTest, AnswersInAnExitHandlerSetBeforeItsFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose statics are not made yet
  EXPECT_EXIT(
      {
        std::atexit([] {
          const bool answered = TheClock().Now().time_since_epoch().count() > 0 && TheClock().TickMs() > 0 &&
                                TheRandom().Next(6) < 6;
          std::_Exit(answered ? 3 : 4);
        });
        (void)TheClock().Now();
        (void)TheRandom().Next(6);
        std::exit(0);
      },
      testing::ExitedWithCode(3), "");
}
