#include <cstdio>

// Placeholder until the headless engine scene exists.
int main() {
    std::printf("pelorin-sim: engine not yet running\n");
    return 0;
}
