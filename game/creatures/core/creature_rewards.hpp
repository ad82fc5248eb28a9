#pragma once
// What the player is paid for an animal: its kill (a death after the player's or a follower's hit)
// or, for a player animal that cannot attack, the close encounter of brushing against it once.
// Shared by the vitals (the kill) and the contact damage (the close encounter).

class Creature;

enum class CreatureReward { Kill, CloseEncounter };

// Experience, coins, toast, loot, the animal's configured message, the per-species kill counter
// with the first-kill icon flight; for a kill also the quest message, the analytics event and the
// kill event of the player's combatant (which the kill statistics count).
void PayCreatureReward(Creature& animal, CreatureReward reward);
