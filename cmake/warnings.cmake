# Warnings and hardening shared by every target of the project.
set(VELS_WARNINGS -Wall -Wextra -Wformat=2 -Wshadow -Wmissing-declarations)
if(VELS_WERROR)
  list(APPEND VELS_WARNINGS -Werror)
endif()

# The program runs as root on the appliance: build it hardened.
set(VELS_HARDENING -fstack-protector-strong)
if(NOT VELS_SANITIZE AND NOT VELS_FUZZ)
  list(APPEND VELS_HARDENING $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(-pie -Wl,-z,relro -Wl,-z,now)
