#include <cstdio>

int main() {
    std::puts("graphitorium-cli");
    return 0;
}
