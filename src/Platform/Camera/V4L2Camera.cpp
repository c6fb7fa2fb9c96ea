#include "Platform/Camera/V4L2Camera.h"

#include "Platform/Camera/V4L2Formats.h"
#include "Platform/Log.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorlane {

namespace {

std::string startText() { return "The camera could not start. It may be in use by another app."; }

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do r = ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
}

}  // namespace

V4L2Camera::V4L2Camera(std::filesystem::path device) : m_device(std::move(device)) {}

V4L2Camera::~V4L2Camera() { stop(); }

void V4L2Camera::start(FrameHandler onFrame, EndHandler onEnd) {
    stop();
    std::error_code ec;
    const auto real = std::filesystem::canonical(m_device, ec);
    if (ec || real.parent_path() != "/dev" || real.filename().string().rfind("video", 0) != 0)
        throw CameraError(startText(), "not a video device: " + m_device.string());
    m_fd = ::open(real.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) throw CameraError(startText(), "cannot open " + real.string() + ": " + std::strerror(errno));
    try {
        v4l2_capability cap{};
        if (xioctl(m_fd, VIDIOC_QUERYCAP, &cap) < 0) throw CameraError(startText(), "VIDIOC_QUERYCAP failed");
        const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
            throw CameraError(startText(), "the device cannot stream video");

        std::vector<V4L2FrameSize> offered;
        v4l2_fmtdesc desc{};
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        for (desc.index = 0; xioctl(m_fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
            v4l2_frmsizeenum size{};
            size.pixel_format = desc.pixelformat;
            for (size.index = 0; xioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
                if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                    offered.push_back({desc.pixelformat, int(size.discrete.width), int(size.discrete.height)});
                } else {
                    const int w = std::clamp(1280, int(size.stepwise.min_width), int(size.stepwise.max_width));
                    const int h = std::clamp(720, int(size.stepwise.min_height), int(size.stepwise.max_height));
                    offered.push_back({desc.pixelformat, w, h});
                    break;
                }
            }
        }
        const auto chosen = chooseCameraFormat(offered);
        if (!chosen) throw CameraError(startText(), "the camera offers neither MJPEG nor YUYV");

        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<uint32_t>(chosen->width);
        format.fmt.pix.height = static_cast<uint32_t>(chosen->height);
        format.fmt.pix.pixelformat = chosen->pixelFormat;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        if (xioctl(m_fd, VIDIOC_S_FMT, &format) < 0) throw CameraError(startText(), "VIDIOC_S_FMT failed");
        m_pixelFormat = format.fmt.pix.pixelformat;
        m_width = int(format.fmt.pix.width);
        m_height = int(format.fmt.pix.height);
        m_bytesPerLine = format.fmt.pix.bytesperline;

        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_fd, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.denominator > 0)
            m_frameIntervalNs = int64_t(parm.parm.capture.timeperframe.numerator) * 1'000'000'000 /
                                parm.parm.capture.timeperframe.denominator;

        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(m_fd, VIDIOC_REQBUFS, &request) < 0 || request.count < 2)
            throw CameraError(startText(), "the camera gives no streaming buffers");
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(m_fd, VIDIOC_QUERYBUF, &buffer) < 0) throw CameraError(startText(), "VIDIOC_QUERYBUF failed");
            void* data = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buffer.m.offset);
            if (data == MAP_FAILED) throw CameraError(startText(), "cannot map a camera buffer");
            m_buffers.push_back({data, buffer.length});
            if (xioctl(m_fd, VIDIOC_QBUF, &buffer) < 0) throw CameraError(startText(), "VIDIOC_QBUF failed");
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_fd, VIDIOC_STREAMON, &type) < 0) throw CameraError(startText(), "VIDIOC_STREAMON failed");
    } catch (...) {
        close();
        throw;
    }
    Log::capture().info("Camera started: %s, %dx%d", m_device, m_width, m_height);
    m_thread = std::jthread([this, onFrame = std::move(onFrame), onEnd = std::move(onEnd)](std::stop_token stop) mutable {
        run(stop, std::move(onFrame), std::move(onEnd));
    });
}

void V4L2Camera::run(std::stop_token stop, FrameHandler onFrame, EndHandler onEnd) {
    std::unique_ptr<CameraFrameDecoder> decoder;
    MonotonicFrameTimes times;
    try {
        decoder = std::make_unique<CameraFrameDecoder>(m_pixelFormat, m_width, m_height, m_bytesPerLine);
    } catch (const std::exception& e) {
        if (onEnd) onEnd(EndReason::failed, e.what());
        return;
    }
    while (!stop.stop_requested()) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            if (onEnd) onEnd(EndReason::disconnected, "the camera went away");
            return;
        }
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (xioctl(m_fd, VIDIOC_DQBUF, &buffer) < 0) {
            if (errno == EAGAIN) continue;
            if (onEnd) onEnd(errno == ENODEV ? EndReason::disconnected : EndReason::failed, std::strerror(errno));
            return;
        }
        const int64_t stamp = v4l2MonotonicTimestamp(buffer.timestamp, buffer.flags).value_or(HostTime::now().nanoseconds);
        const bool usable = !(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.index < m_buffers.size() && times.accept(stamp);
        if (usable) {
            try {
                CameraFrame frame;
                frame.pixels = decoder->decode(static_cast<const uint8_t*>(m_buffers[buffer.index].data),
                                               std::min<std::size_t>(buffer.bytesused, m_buffers[buffer.index].length));
                frame.time = HostTime::fromNanoseconds(stamp);
                if (m_frameIntervalNs > 0) frame.durationNs = m_frameIntervalNs;
                if (onFrame) onFrame(frame);
            } catch (const CameraError& e) {
                Log::capture().warning("Camera frame skipped: %s", e.what());
            }
        }
        if (xioctl(m_fd, VIDIOC_QBUF, &buffer) < 0) {
            if (onEnd) onEnd(errno == ENODEV ? EndReason::disconnected : EndReason::failed, std::strerror(errno));
            return;
        }
    }
}

void V4L2Camera::stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
    close();
}

void V4L2Camera::close() {
    if (m_fd >= 0) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(m_fd, VIDIOC_STREAMOFF, &type);
    }
    for (auto& b : m_buffers) munmap(b.data, b.length);
    m_buffers.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace vorlane
