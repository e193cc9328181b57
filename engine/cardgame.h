// The cards and the daily deal at once: card, deck, random generator, site value and daily seed.
// Code that uses one of them includes that one's own header; the files that still include this one
// move to those headers as they change.
#pragma once

#include "engine/card.h"
#include "engine/daily_seed.h"
#include "engine/deck.h"
#include "engine/random_generator.h"
#include "engine/site_value.h"
