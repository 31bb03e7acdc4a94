#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Runs one of the local HTTP servers of the tests and the demo on the
// loopback address, listening on a thread of its own.
class LoopbackListener
{
public:
    LoopbackListener() = default;
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    ~LoopbackListener() { stop(); }

    // Binds `server` (an httplib::Server) to `port` on 127.0.0.1, any free
    // port for 0, and returns once it listens: the port, or 0 when it cannot
    // bind.
    template <class Server> int start(Server& server, int port)
    {
        const int bound = port > 0 ? (server.bind_to_port("127.0.0.1", port) ? port : -1)
                                   : server.bind_to_any_port("127.0.0.1");
        if (bound <= 0)
            return 0;
        m_stop = [&server] { server.stop(); };
        m_thread = std::thread([&server] { server.listen_after_bind(); });
        for (int i = 0; i < 2000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return bound;
    }

    // Ends the listening and waits for its thread; the server may go then.
    void stop()
    {
        if (m_stop)
            m_stop();
        if (m_thread.joinable())
            m_thread.join();
        m_stop = nullptr;
    }

private:
    std::function<void()> m_stop;
    std::thread m_thread;
};
