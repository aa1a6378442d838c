// Every fixed path of this library.
#pragma once
