# Cross build for Debian's i386 with its cross compiler (g++-i686-linux-gnu)
# and the i386 libraries installed by multiarch; the programs run natively.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE i686-linux-gnu-pkg-config)
