#include "Core/Async/BackgroundWork.h"
#include "Core/Async/BoundedQueue.h"
#include "Core/Async/Cancelled.h"
#include "Core/Async/ProgressThrottle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <stdexcept>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "async_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

void drainEvents() {
    application();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

TEST(BoundedQueue, OfferDropsAndCountsWhenFullWhilePushWaitsForRoom) {
    BoundedQueue<int> queue(2);
    EXPECT_TRUE(queue.offer(1));
    EXPECT_TRUE(queue.offer(2));
    EXPECT_FALSE(queue.offer(3));
    EXPECT_FALSE(queue.offer(4));
    EXPECT_EQ(queue.droppedCount(), 2u);
    EXPECT_EQ(queue.size(), 2u);

    // A producer that must not lose items waits until the consumer makes room.
    std::jthread producer([&] { EXPECT_TRUE(queue.push(5)); });
    EXPECT_EQ(queue.pop(), 1);
    producer.join();
    EXPECT_EQ(queue.pop(), 2);
    EXPECT_EQ(queue.pop(), 5);
    EXPECT_EQ(queue.droppedCount(), 2u);
}

TEST(BoundedQueue, CloseAndStopReleaseWaitingStagesAndLeftoversDrain) {
    BoundedQueue<int> queue(1);
    ASSERT_TRUE(queue.push(1));
    {
        std::jthread blocked([&] { EXPECT_FALSE(queue.push(2)); });   // full: waits until closed
        queue.close();
    }
    EXPECT_EQ(queue.pop(), 1);              // what was queued before closing still arrives
    EXPECT_EQ(queue.pop(), std::nullopt);   // then the end
    EXPECT_FALSE(queue.offer(3));
    EXPECT_EQ(queue.droppedCount(), 1u);

    BoundedQueue<int> empty(1);
    std::stop_source stop;
    std::jthread consumer([&] { EXPECT_EQ(empty.pop(stop.get_token()), std::nullopt); });
    stop.request_stop();
}

TEST(BoundedQueue, ManyProducersAndConsumersLoseNothingThatWasPushed) {
    BoundedQueue<int> queue(3);
    std::atomic<long> sum{0};
    {
        std::vector<std::jthread> consumers;
        for (int c = 0; c < 3; ++c)
            consumers.emplace_back([&] {
                while (auto item = queue.pop()) sum += *item;
            });
        {
            std::vector<std::jthread> producers;
            for (int p = 0; p < 4; ++p)
                producers.emplace_back([&] {
                    for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(queue.push(i));
                });
        }
        queue.close();
    }
    EXPECT_EQ(sum.load(), 4L * 1000 * 1001 / 2);
}

TEST(ProgressThrottle, DeliversAtMostOncePerIntervalOnTheReceiverThreadAndAlwaysTheLastValue) {
    application();
    using namespace std::chrono;
    steady_clock::time_point now{};
    QObject receiver;
    std::vector<double> delivered;
    ProgressThrottle throttle(&receiver, [&](double value) { delivered.push_back(value); }, milliseconds(33),
                              [&] { return now; });

    // A thousand reports from a worker within 100 ms: the first goes out at once, then one per interval.
    std::jthread worker([&] {
        for (int i = 1; i <= 1000; ++i) {
            now = steady_clock::time_point{} + microseconds(i * 100);
            throttle.report(i / 1000.0);
        }
    });
    worker.join();
    EXPECT_LE(throttle.deliveryCount(), 5u);
    EXPECT_TRUE(delivered.empty());   // nothing runs until the receiver's thread handles its events
    drainEvents();
    throttle.finish();
    drainEvents();
    ASSERT_FALSE(delivered.empty());
    EXPECT_LE(delivered.size(), 6u);
    EXPECT_DOUBLE_EQ(delivered.back(), 1.0);
    for (std::size_t i = 1; i < delivered.size(); ++i) EXPECT_LE(delivered[i - 1], delivered[i]);
}

TEST(ProgressThrottle, NothingReachesADestroyedReceiver) {
    application();
    std::vector<double> delivered;
    auto receiver = std::make_unique<QObject>();
    ProgressThrottle throttle(receiver.get(), [&](double value) { delivered.push_back(value); });
    throttle.report(0.5);
    receiver.reset();
    drainEvents();
    throttle.finish();
    drainEvents();
    EXPECT_TRUE(delivered.empty());
}

struct CustomFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QCoro::Task<void> awaitFailingWork(std::exception_ptr& caught, bool& done) {
    try {
        auto task = inBackground([]() -> int { throw CustomFailure("broken"); });
        (void)co_await task;
    } catch (...) {
        caught = std::current_exception();
    }
    done = true;
}

TEST(InBackground, TheWorksOwnExceptionReachesTheAwaiter) {
    application();
    std::exception_ptr caught;
    bool done = false;
    auto task = awaitFailingWork(caught, done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(caught);
    EXPECT_THROW(std::rethrow_exception(caught), CustomFailure);
}

TEST(Cancelled, IsItsOwnOutcome) {
    Outcome<int> finished = 3;
    Outcome<int> stopped = Cancelled{};
    EXPECT_FALSE(wasCancelled(finished));
    EXPECT_TRUE(wasCancelled(stopped));
}

}  // namespace
}  // namespace vorlane
