// What the GL backend reports of the device it runs on, and how the windowed loop keeps its
// frame rate: plain functions, no display needed.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/render/gl/gl_backend.h"
#include "platform/window/frame_pacer.h"

namespace {

TEST(GlDevice, NamesTheRendererWithoutItsDriverDetails) {
    EXPECT_EQ(render::GlDeviceName("llvmpipe (LLVM 15.0.6, 256 bits)"), "llvmpipe");
    EXPECT_EQ(render::GlDeviceName("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), "Mesa Intel UHD Graphics 620");
    EXPECT_EQ(render::GlDeviceName("  NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2 "),
              "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2");
    EXPECT_EQ(render::GlDeviceName("Adreno (TM) 640"), "Adreno 640");
    EXPECT_EQ(render::GlDeviceName(""), "");
}

TEST(GlDevice, ShaderLevelFollowsTheVersionAndSoftwareRasterisersGetTheLowest) {
    struct Case {
        const char* version;
        const char* renderer;
        int level;
    };
    const Case cases[] = {
        {"4.6 (Core Profile) Mesa 23.2.1", "AMD Radeon RX 580", 45},
        {"4.5.0 NVIDIA 535.54", "NVIDIA GeForce", 45},
        {"4.4 (Core Profile)", "Intel HD", 35},
        {"4.1 Metal - 83", "Apple M1", 35},
        {"3.3 (Core Profile) Mesa 20.0", "Intel HD", 35},
        {"3.2 (Core Profile)", "Old card", 30},
        {"OpenGL ES 3.2 V@415.0", "Adreno (TM) 640", 45},
        {"OpenGL ES 3.1 Mesa", "Mali-G52", 35},
        {"OpenGL ES 3.0 build 1.13", "PowerVR Rogue", 35},
        {"OpenGL ES 2.0", "Mali-400", 30},
        {"4.5 (Core Profile) Mesa 23.2.1", "llvmpipe (LLVM 15.0.6, 256 bits)", 30},
        {"OpenGL ES 3.2 Mesa 23", "softpipe", 30},
        {"4.5 Mesa", "Software Rasterizer", 30},
        {"OpenGL ES 3.0 SwiftShader 4.1.0.7", "Google SwiftShader", 30},
        {"", "", 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::GlShaderLevel(c.version, c.renderer), c.level) << c.version << " / " << c.renderer;
    }
}

TEST(FramePacer, KeepsOnePeriodBetweenFrameStartsAndForgivesAStall) {
    using namespace std::chrono_literals;
    using Clock = window::FramePacer::Clock;
    window::FramePacer pacer;
    const Clock::time_point t0{};
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30.0));
    EXPECT_EQ(pacer.Step(t0 + 1s, 30), Clock::duration::zero()) << "the first frame starts at once";
    // A frame that took 10 ms waits out the rest of its period.
    EXPECT_EQ(pacer.Step(t0 + 1s + 10ms, 30), period - 10ms);
    // The next one counts from where the last should have started, not from when it woke.
    EXPECT_EQ(pacer.Step(t0 + 1s + period + 5ms, 30), period - 5ms);
    // A stall of a second: start now, no burst of frames to catch up.
    EXPECT_EQ(pacer.Step(t0 + 3s, 30), Clock::duration::zero());
    EXPECT_EQ(pacer.Step(t0 + 3s + 1ms, 30), period - 1ms);
    // No cap: never waits; at 60 the period halves.
    EXPECT_EQ(pacer.Step(t0 + 3s + 2ms, 0), Clock::duration::zero());
    EXPECT_EQ(pacer.Step(t0 + 4s, 60), Clock::duration::zero());
    const auto half = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    EXPECT_EQ(pacer.Step(t0 + 4s, 60), half);
}

}  // namespace
